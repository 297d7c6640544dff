/*
 * Checks that the install root is the value ZARN_ROOT had when the program loaded, so the variable
 * must be set before this binary starts.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "zarn/InstallRoot.h"

TEST(InstallRoot, ComesFromTheEnvironmentAndJoinsRelativePaths) {
  const char* env = std::getenv("ZARN_ROOT");
  ASSERT_NE(env, nullptr);
  EXPECT_EQ(ZARN::installRoot(), env);
  EXPECT_EQ(ZARN::installPath("etc/zarn/zarn.xml"), std::string(env) + "/etc/zarn/zarn.xml");
}

TEST(InstallRoot, IsReadOnceAtLoad) {
  std::string before = ZARN::installRoot();
  setenv("ZARN_ROOT", "/elsewhere", 1);
  EXPECT_EQ(ZARN::installRoot(), before);
  // Puts the variable back, since other tests in this process compare it with the root.
  setenv("ZARN_ROOT", before.c_str(), 1);
}
