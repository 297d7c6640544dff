// Entry point of every test binary.
//
// A test must never see the real installation root. The root is read when the
// libraries load, before main runs, so it cannot be changed from here: a test
// binary refuses to run unless ZARN_ROOT is already set. CTest starts the
// binaries through the launcher (TestLauncher.cpp), which gives each run a
// fresh temporary root; by hand: ZARN_ROOT=$(mktemp -d) ./the_test
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const char* root = std::getenv("ZARN_ROOT");
  if (root == nullptr || root[0] == '\0') {
    std::fprintf(stderr,
                 "%s: ZARN_ROOT is not set; run the test through ctest, or set ZARN_ROOT "
                 "to an empty temporary directory\n",
                 argv[0]);
    return 2;
  }
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
