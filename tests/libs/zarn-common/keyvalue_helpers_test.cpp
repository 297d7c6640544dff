/*
 * Covers the one-call helpers that read or change a single key directly on disk, without a file
 * object kept by the caller. Reading takes the last line of a key, while writing keeps the place
 * of the first and removes the others, so after a write both views agree. A write that would
 * change nothing, or would break the line format, leaves the file as it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <string>

#include "support/TempDir.h"
#include "zarn/Logging.h"
#include "zarn/Util.h"

namespace {

using ZARN::Util::get_keyvalue_file;
using ZARN::Util::set_keyvalue_file;

class KeyValueHelpers : public ::testing::Test {
 protected:
  zarn_test::TempDir dir;
  std::string path = dir.file("vars");
};

TEST_F(KeyValueHelpers, GetTakesTheLastLineOfTheKey) {
  // The key occurs twice, and " k = 2 " wins as the later one; only its trailing blank survives in
  // the value.
  ASSERT_TRUE(zarn_test::writeFile(path, "k=1\n# k=c\n k = 2 \nother=o"));
  std::string value = "unchanged";
  EXPECT_TRUE(get_keyvalue_file(path, "k", value));
  EXPECT_EQ(value, "2 ");
  EXPECT_TRUE(get_keyvalue_file(path, "other", value));
  EXPECT_EQ(value, "o");

  value = "unchanged";
  EXPECT_FALSE(get_keyvalue_file(path, "absent", value));
  // A missing file is reported just like a missing key, and the caller's value is kept, so a
  // default can be set beforehand.
  EXPECT_FALSE(get_keyvalue_file(dir.file("missing"), "k", value));
  EXPECT_EQ(value, "unchanged");
}

TEST_F(KeyValueHelpers, SetKeepsTheFirstLineAndDropsTheOthers) {
  const std::string longLine = "# " + std::string(10000, 'c');
  // The last line has no newline, so the rewrite has to add one; otherwise the key appended next
  // would be glued to "z=9".
  ASSERT_TRUE(zarn_test::writeFile(path, "a=0\nk=1\n" + longLine + "\nk=2\r\nz=9"));
  EXPECT_TRUE(set_keyvalue_file(path, "k", "x"));
  EXPECT_EQ(zarn_test::readFile(path), "a=0\nk=x\n" + longLine + "\nz=9\n");

  EXPECT_TRUE(set_keyvalue_file(path, "new", "n"));
  EXPECT_EQ(zarn_test::readFile(path), "a=0\nk=x\n" + longLine + "\nz=9\nnew=n\n");
}

// For writing, a file that does not exist counts as empty, provided its directory is there.
TEST_F(KeyValueHelpers, SetCreatesAMissingFile) {
  EXPECT_TRUE(set_keyvalue_file(path, "k", "v"));
  EXPECT_EQ(zarn_test::readFile(path), "k=v\n");
}

TEST_F(KeyValueHelpers, SameValueLeavesTheFileUntouched) {
  // A later line of the key with the same value: nothing is written, not
  // even the first line with its other value.
  const std::string text = "k=old\nk = v\nno newline";
  ASSERT_TRUE(zarn_test::writeFile(path, text));
  // Identical contents alone would not rule out a rewrite; a modification time set far in the past
  // would move if the file were written again.
  struct utimbuf past = {1000000000, 1000000000};
  ASSERT_EQ(utime(path.c_str(), &past), 0);
  EXPECT_TRUE(set_keyvalue_file(path, "k", "v"));
  EXPECT_EQ(zarn_test::readFile(path), text);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mtime, 1000000000);
}

TEST_F(KeyValueHelpers, UnwritableFileFailsAndSaysSo) {
  const std::string target = dir.file("no/dir/vars");
  ZARN::g_zarn_log_file_name.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(set_keyvalue_file(target, "k", "v"));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ERROR] Failed to write file " + target + "\n"), std::string::npos) << err;
}

TEST_F(KeyValueHelpers, RefusesEntriesThatWouldCorruptTheFile) {
  ASSERT_TRUE(zarn_test::writeFile(path, "k=1\n"));
  ZARN::g_zarn_log_file_name.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(set_keyvalue_file(path, "k", "2\nADMIN=1"));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ERROR] Refusing to write key k to file " + path), std::string::npos) << err;
  // The message names the key and the file but must not contain the value, which could hold a
  // secret or forge log lines.
  EXPECT_EQ(err.find("ADMIN"), std::string::npos);
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(set_keyvalue_file(path, "a=b", "1"));
  EXPECT_FALSE(set_keyvalue_file(path, "", "1"));
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(zarn_test::readFile(path), "k=1\n");
}

}  // namespace
