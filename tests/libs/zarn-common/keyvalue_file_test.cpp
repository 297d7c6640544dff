/*
 * Pins down how a key/value text file is parsed, edited in memory and written back. A line is
 * split into key and value by a separator; lines that are no key lines, such as comments and
 * blanks, are carried along untouched. The fixture writes a text to a temporary directory and
 * loads it, the tests change the line list through set and remove, and nothing reaches the disk
 * until save is called.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <list>
#include <string>

#include "support/TempDir.h"
#include "zarn/KeyValueFile.h"
#include "zarn/Logging.h"
#include "zarn/StringFile.h"

namespace {

using ZARN::KeyValueFile;
using ZARN::StringFile;
using Lines = std::list<std::string>;

TEST(KeyValueGrammar, KeyAndValueOfALine) {
  const struct {
    char separator;
    bool collapse;
    const char* line;
    bool isKeyLine;
    const char* key;
    // Blanks before the key, around the separator and before the value are dropped, while blanks
    // and a carriage return at the end of the value stay. With collapse on, a run of separators
    // counts as one: "a==b" gives "b" instead of "=b". The run ends at the first other character,
    // so "a = = b" still gives "= b".
    const char* value;
  } cases[] = {
      {'=', false, "  name =  some value  ", true, "name", "some value  "},
      {'=', false, "name=", true, "name", ""},
      {'=', false, "name", false, "", ""},
      {'=', false, "=value", false, "", ""},
      {'=', false, "  =value", false, "", ""},
      {'=', false, "# name=1", false, "", ""},
      {'=', false, "\t; name=1", false, "", ""},
      {'=', false, "", false, "", ""},
      {'=', false, " \t ", false, "", ""},
      {'=', false, "url=http://h/?a=b#frag", true, "url", "http://h/?a=b#frag"},
      {'=', false, "a==b", true, "a", "=b"},
      {'=', true, "a==b", true, "a", "b"},
      {'=', true, "a = = b", true, "a", "= b"},
      {'=', false, "q=\"quoted\"\r", true, "q", "\"quoted\"\r"},
      {' ', false, "server   host-a", true, "server", "host-a"},
      {' ', true, "server   host-a", true, "server", "host-a"},
      {' ', false, "   lonely", false, "", ""},
      {':', true, "k:::v", true, "k", "v"},
  };
  for (const auto& c : cases) {
    KeyValueFile file(c.separator, c.collapse);
    // Key and value are compared only for key lines, so the table leaves open what a rejected line
    // does to them.
    std::string key = "unset", value = "unset";
    EXPECT_EQ(file.parseKeyLine(c.line, key, value), c.isKeyLine) << '"' << c.line << '"';
    if (c.isKeyLine) {
      EXPECT_EQ(key, c.key) << c.line;
      EXPECT_EQ(value, c.value) << c.line;
    }
  }
}

class KeyValueFiles : public ::testing::Test {
 protected:
  zarn_test::TempDir dir;
  std::string path = dir.file("vars");
  // Returns the file by value with its path and lines, so a test can assign a fresh load to the
  // same variable and start over.
  KeyValueFile load(const std::string& text, char separator = '=') {
    EXPECT_TRUE(zarn_test::writeFile(path, text));
    KeyValueFile file(separator, false);
    EXPECT_TRUE(file.load(path));
    return file;
  }
};

TEST_F(KeyValueFiles, LoadAndSaveKeepEveryLine) {
  // Far longer than a typical line buffer, so a reader working in fixed-size pieces would split
  // the line or cut the value.
  const std::string longLine(20000, 'x');
  KeyValueFile file = load("# head\n\nA=1\r\n" + longLine + "\nB=" + longLine + "\nlast");
  EXPECT_EQ(file.lines(), (Lines{"# head", "", "A=1\r", longLine, "B=" + longLine, "last"}));
  std::string value;
  ASSERT_TRUE(file.get("B", value));
  EXPECT_EQ(value, longLine);
  ASSERT_TRUE(file.save());
  // Only the missing final newline is added.
  EXPECT_EQ(zarn_test::readFile(path), "# head\n\nA=1\r\n" + longLine + "\nB=" + longLine + "\nlast\n");
}

// A failed load still switches to the new path and drops the earlier lines; the object does not
// fall back to what it held before.
TEST_F(KeyValueFiles, LoadOfAMissingFile) {
  KeyValueFile file = load("A=1\n");
  EXPECT_FALSE(file.load(dir.file("missing")));
  EXPECT_EQ(file.filePath(), dir.file("missing"));
  EXPECT_TRUE(file.lines().empty());
}

// After a failed save to another target the object stays tied to the path it was loaded from and
// keeps its lines, so the caller can try again.
TEST_F(KeyValueFiles, SaveThatCannotOpenKeepsTheLinesAndSaysSo) {
  KeyValueFile file = load("A=1\n");
  const std::string target = dir.file("no/such/dir");
  // With no log file name set, the error goes to standard error, where the capture can see it.
  ZARN::g_zarn_log_file_name.clear();
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(file.save(target));
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("[ERROR] Failed to write file " + target + "\n"), std::string::npos) << err;
  EXPECT_EQ(file.lines(), Lines{"A=1"});
  EXPECT_EQ(file.filePath(), path);
}

// This device opens normally but fails writes for lack of space, so an open that worked is not
// enough: save has to notice errors when data is written or flushed.
TEST_F(KeyValueFiles, SaveToAFullDiskIsAFailure) {
  struct stat st;
  if (stat("/dev/full", &st) != 0) GTEST_SKIP() << "no /dev/full";
  KeyValueFile file = load("A=1\n");
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(file.save("/dev/full"));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Failed to write file /dev/full"),
            std::string::npos);
}

TEST_F(KeyValueFiles, GetGivesEveryLineOrTheFirst) {
  KeyValueFile file = load("k=1\n# k=c\nother=o\nk=2\n");
  Lines values{"before"};
  std::list<KeyValueFile::Position> positions;
  // The list overload appends to what the caller passes in, and its result is the resulting size
  // of the list: one earlier entry plus two matches makes 3. Positions are added for the matches
  // alone.
  EXPECT_EQ(file.get("k", values, positions), 3);
  EXPECT_EQ(values, (Lines{"before", "1", "2"}));
  ASSERT_EQ(positions.size(), 2u);
  EXPECT_EQ(*positions.front(), "k=1");
  EXPECT_EQ(*positions.back(), "k=2");

  Lines all;
  EXPECT_TRUE(file.get("k", all));
  EXPECT_EQ(all, (Lines{"1", "2"}));
  std::string first = "unchanged";
  EXPECT_TRUE(file.get("k", first));
  EXPECT_EQ(first, "1");

  first = "unchanged";
  EXPECT_FALSE(file.get("K", first));  // case-sensitive
  EXPECT_EQ(first, "unchanged");
  Lines none;
  EXPECT_FALSE(file.get("absent", none));
}

// Values are matched to existing lines of the key in file order. Each reused line is rewritten
// without its old spacing, surplus lines are erased, and surplus values go to the end of the file.
// With one "k" line and the values a, b, c, "k=a" stays in place while "k=b" and "k=c" land after
// "tail=t".
TEST_F(KeyValueFiles, SetReusesLinesInPlaceAndErasesTheRest) {
  KeyValueFile file = load("k = 1\n# comment\nk=2\ntail=t\n");
  EXPECT_TRUE(file.set("k", "x"));
  EXPECT_EQ(file.lines(), (Lines{"k=x", "# comment", "tail=t"}));

  file = load("head=h\nk=1\ntail=t\n");
  EXPECT_TRUE(file.set("k", Lines{"a", "b", "c"}));
  EXPECT_EQ(file.lines(), (Lines{"head=h", "k=a", "tail=t", "k=b", "k=c"}));

  file = load("k=1\nmid=m\nk=2\nk=3\n");
  EXPECT_TRUE(file.set("k", Lines{"a", "b"}));
  EXPECT_EQ(file.lines(), (Lines{"k=a", "mid=m", "k=b"}));

  EXPECT_TRUE(file.set("new", "v"));
  EXPECT_EQ(file.lines().back(), "new=v");

  // An empty list of values removes the key altogether and still counts as success.
  EXPECT_TRUE(file.set("k", Lines{}));
  EXPECT_EQ(file.lines(), (Lines{"mid=m", "new=v"}));
}

TEST_F(KeyValueFiles, SpaceSeparatedFiles) {
  KeyValueFile file = load("server   host-a\n# server old\nport 80\n", ' ');
  std::string value;
  ASSERT_TRUE(file.get("server", value));
  EXPECT_EQ(value, "host-a");
  // The rewritten line gets a single separator, so the column alignment of the old one is lost.
  file.set("server", "host-b");
  EXPECT_EQ(file.lines(), (Lines{"server host-b", "# server old", "port 80"}));
}

// Each bad entry would come back as something else: "a=b" with "v" reads as key "a" with value
// "b=v", blanks around a key are trimmed, "#" or ";" makes a comment, and a newline starts a
// second line.
TEST_F(KeyValueFiles, EntriesThatWouldNotReadBackAreRefused) {
  KeyValueFile file = load("k=1\n");
  const struct {
    const char* key;
    const char* value;
  } bad[] = {{"", "v"},      {"a=b", "v"},    {" k", "v"},    {"k ", "v"},    {"#k", "v"},
             {";k", "v"},    {"k\nj", "v"},   {"k", "1\nINJECTED=1"}};
  for (const auto& b : bad) {
    EXPECT_FALSE(file.isWritable(b.key, b.value)) << b.key;
    EXPECT_FALSE(file.set(b.key, b.value)) << b.key;
  }
  // One bad value rejects the whole list before any line changes, so "fine" is not stored either.
  EXPECT_FALSE(file.set("k", Lines{"fine", "not\nfine"}));
  EXPECT_EQ(file.lines(), Lines{"k=1"});
  EXPECT_TRUE(file.isWritable("k", " leading blanks are lost but harmless"));
}

TEST_F(KeyValueFiles, Remove) {
  KeyValueFile file = load("a=1\nb=2\na=3\n");
  EXPECT_FALSE(file.remove("c"));
  EXPECT_EQ(file.lines(), (Lines{"a=1", "b=2", "a=3"}));
  EXPECT_TRUE(file.remove("a"));
  EXPECT_EQ(file.lines(), Lines{"b=2"});
}

}  // namespace
