// Inputs the fuzz targets (fuzz/) found to break a property, each kept as a
// plain test of the behaviour that is now right.
#include <gtest/gtest.h>

#include <string>

#include "support/TempDir.h"
#include "zarn/Util.h"

namespace {

using zarn_test::readFile;
using zarn_test::writeFile;

// set_keyvalue_file stopped at the first line of the key that held the new
// value, though a read takes the last line: "k=1, k=2" set to 1 was reported
// done and still read 2.
TEST(FuzzFindings, SetKeyValueFileWritesWhenALaterLineOfTheKeyWouldWin) {
  zarn_test::TempDir dir;
  const std::string path = dir.file("vars");
  ASSERT_TRUE(writeFile(path, "k=1\n# note\nk=2\n"));
  ASSERT_TRUE(ZARN::Util::set_keyvalue_file(path, "k", "1"));
  std::string value;
  ASSERT_TRUE(ZARN::Util::get_keyvalue_file(path, "k", value));
  EXPECT_EQ("1", value);
  EXPECT_EQ("k=1\n# note\n", readFile(path));
}

}  // namespace
