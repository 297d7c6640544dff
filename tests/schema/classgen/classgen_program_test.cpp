// The zarn-classgen program: it writes every table of the classes it is
// given, and refuses, with the file and line and a failing exit status, a
// description that is malformed or does not describe the class it is named
// after.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "support/TempDir.h"

namespace {

// Runs zarn-classgen with the arguments; its exit status, and what it wrote
// to its error output in *errors.
int classgen(const zarn_test::TempDir& dir, const std::string& args, std::string* errors) {
  const std::string log = dir.file("errors.txt");
  const std::string command = std::string(ZARN_CLASSGEN) + " " + args + " 2>" + log;
  int status = std::system(command.c_str());
  *errors = zarn_test::readFile(log);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(ClassgenProgram, WritesTheTablesOfEveryClass) {
  zarn_test::TempDir dir;
  ASSERT_TRUE(zarn_test::writeFile(dir.file("in/A.mof"), "class A\n{\n    [Key, Read] string Id;\n};\n"));
  ASSERT_TRUE(zarn_test::writeFile(dir.file("in/B.mof"), "class B : A\n{\n};\n"));
  ASSERT_TRUE(zarn_test::writeFile(dir.file("out/.keep"), ""));
  std::string errors;
  ASSERT_EQ(classgen(dir, dir.file("out") + " " + dir.file("in/A.mof") + " " + dir.file("in/B.mof"), &errors), 0)
      << errors;
  for (const char* name : {"A.h", "A.cpp", "B.h", "B.cpp", "repository.h", "repository.cpp"})
    EXPECT_FALSE(zarn_test::readFile(dir.file(std::string("out/") + name)).empty()) << name;
  EXPECT_NE(zarn_test::readFile(dir.file("out/repository.cpp"))
                .find("    &A::static_meta_class,\n    &B::static_meta_class,\n};"),
            std::string::npos);
}

TEST(ClassgenProgram, RefusesWithFileLineAndStatus) {
  struct Case {
    const char* file;
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {"A.mof", "class A\n{\n    [Read] string Id\n};\n", "/in/A.mof:4: expected ';', found '}'"},
      {"A.mof", "class B\n{\n};\n", "/in/A.mof: describes class B; a description is named after its class (B.mof)"},
      {"A.mof", "class A : Z\n{\n};\n", "/in/A.mof:1: unknown base class Z"},
  };
  for (const Case& c : cases) {
    zarn_test::TempDir dir;
    ASSERT_TRUE(zarn_test::writeFile(dir.file(std::string("in/") + c.file), c.text));
    ASSERT_TRUE(zarn_test::writeFile(dir.file("out/.keep"), ""));
    std::string errors;
    EXPECT_EQ(classgen(dir, dir.file("out") + " " + dir.file(std::string("in/") + c.file), &errors), 1) << c.text;
    EXPECT_NE(errors.find(c.error), std::string::npos) << "expected: " << c.error << "\ngot: " << errors;
    EXPECT_TRUE(zarn_test::readFile(dir.file("out/repository.cpp")).empty()) << "wrote tables for " << c.text;
  }
  zarn_test::TempDir dir;
  std::string errors;
  EXPECT_EQ(classgen(dir, dir.file("out") + " " + dir.file("missing.mof"), &errors), 1);
  EXPECT_NE(errors.find("missing.mof"), std::string::npos) << errors;
  EXPECT_EQ(classgen(dir, "", &errors), 2);
  EXPECT_NE(errors.find("usage: zarn-classgen OUTDIR DESCRIPTION.mof..."), std::string::npos) << errors;
}

}  // namespace
