// Entry point of every test binary. The binary runs under a private
// installation root (see PrivateRoot.h), set up before main.
#include <gtest/gtest.h>

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
