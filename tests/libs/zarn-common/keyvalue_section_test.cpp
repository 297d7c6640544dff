/*
 * Tests key/value files divided into sections by bracketed heads. A key belongs to the closest
 * head above it, sections that share a name are treated as one, and keys above the first head
 * belong to the section with the empty name. Most tests fill the line list directly and compare it
 * after each edit; the last goes through load, edit and save on disk.
 */
#include <gtest/gtest.h>

#include <list>
#include <string>

#include "support/TempDir.h"
#include "zarn/SectionKeyValueFile.h"

namespace {

using ZARN::SectionKeyValueFile;
using Lines = std::list<std::string>;

// Assigns the lines through the reference that lines() returns, so no file is needed and the
// expected result can be compared line by line.
SectionKeyValueFile make(const Lines& lines) {
  SectionKeyValueFile file('=', false);
  file.lines() = lines;
  return file;
}

// Ignores the call's result and the positions: an unknown section or key simply shows up as an
// empty list.
Lines sectionValues(SectionKeyValueFile& file, const std::string& section, const std::string& key) {
  Lines values;
  std::list<SectionKeyValueFile::Position> positions;
  file.get_section_key(section, key, values, positions);
  return values;
}

// Blanks may precede the opening bracket, but the closing one must be the last character of the
// line. The name is what lies between the first and the last bracket, kept with its blanks, so
// "[a]b]" gives "a]b".
TEST(SectionHead, Grammar) {
  const struct {
    const char* line;
    bool isHead;
    const char* name;
  } cases[] = {{"[net]", true, "net"}, {"  [ net ]", true, " net "}, {"[]", true, ""},
               {"[net] ", false, ""},  {"[net", false, ""},          {"[", false, ""},
               {"net]", false, ""},    {"[a]b]", true, "a]b"}};
  for (const auto& c : cases) {
    std::string name = "unset";
    EXPECT_EQ(SectionKeyValueFile::parseSectionHead(c.line, name), c.isHead) << c.line;
    if (c.isHead) {
      EXPECT_EQ(name, c.name) << c.line;
    }
  }
}

// The second "[net]" continues the first, which is why its 4 follows 1, 2 and 3. "[x=y]" contains
// a separator but is still a head, and its section is empty because another head follows at once.
TEST(SectionKeyValueFile, KeysBelongToTheNearestHeadAbove) {
  SectionKeyValueFile file =
      make({"ip=0", "[net]", "ip=1", "[net] ", "ip=2", "[disk", "ip=3", "[x=y]", "[other]", "ip=9",
            "[net]", "ip=4"});
  EXPECT_EQ(sectionValues(file, "", "ip"), Lines{"0"});
  // "[net] " and "[disk" are no heads: their keys stay in "net".
  EXPECT_EQ(sectionValues(file, "net", "ip"), (Lines{"1", "2", "3", "4"}));
  EXPECT_EQ(sectionValues(file, "other", "ip"), Lines{"9"});
  EXPECT_EQ(sectionValues(file, "x=y", "ip"), Lines{});
  EXPECT_EQ(sectionValues(file, "[x", "ip"), Lines{});
}

// Each new line is inserted directly below the head and pushes earlier ones down, so the values 1
// and 2 are stored as "ip=2", "ip=1" and read back in that order.
TEST(SectionKeyValueFile, NewLinesGoUnderTheHeadInReverseOrder) {
  SectionKeyValueFile file = make({"[net]", "mask=8", "[disk]", "size=1"});
  EXPECT_TRUE(file.set_section_key("net", "ip", Lines{"1", "2"}));
  EXPECT_EQ(file.lines(), (Lines{"[net]", "ip=2", "ip=1", "mask=8", "[disk]", "size=1"}));

  // Existing lines are reused in place, the surplus erased.
  EXPECT_TRUE(file.set_section_key("net", "ip", Lines{"a"}));
  EXPECT_EQ(file.lines(), (Lines{"[net]", "ip=a", "mask=8", "[disk]", "size=1"}));

  // An unknown section is created at the end of the file, head first.
  EXPECT_TRUE(file.set_section_key("new", "k", "v"));
  EXPECT_EQ(file.lines(), (Lines{"[net]", "ip=a", "mask=8", "[disk]", "size=1", "[new]", "k=v"}));

  EXPECT_TRUE(file.set_section_key("fresh", "k", Lines{"1", "2", "3"}));
  // The last four lines are the new head and its three keys.
  Lines tail(std::prev(file.lines().end(), 4), file.lines().end());
  EXPECT_EQ(tail, (Lines{"[fresh]", "k=3", "k=2", "k=1"}));
}

// An existing key above the first head is changed in place. A new one has no head to go under, so
// a "[]" head is appended at the end, and its keys are then found under the empty name too.
TEST(SectionKeyValueFile, EmptySectionName) {
  SectionKeyValueFile file = make({"top=1", "[s]", "k=2"});
  EXPECT_TRUE(file.set_section_key("", "top", "x"));
  EXPECT_EQ(file.lines().front(), "top=x");
  EXPECT_TRUE(file.set_section_key("", "k", "y"));
  EXPECT_EQ(file.lines(), (Lines{"top=x", "[s]", "k=2", "[]", "k=y"}));
  EXPECT_EQ(sectionValues(file, "", "k"), Lines{"y"});
  EXPECT_EQ(sectionValues(file, "s", "k"), Lines{"2"});
}

// Removal reaches both "[a]" blocks but leaves their heads, even when nothing remains below them.
TEST(SectionKeyValueFile, RemoveKeepsTheHead) {
  SectionKeyValueFile file = make({"[a]", "k=1", "[b]", "k=2", "[a]", "k=3"});
  EXPECT_FALSE(file.remove_section_key("c", "k"));
  EXPECT_FALSE(file.remove_section_key("a", "missing"));
  EXPECT_TRUE(file.remove_section_key("a", "k"));
  EXPECT_EQ(file.lines(), (Lines{"[a]", "[b]", "k=2", "[a]"}));
}

// A key that starts with "[" could turn its line into a head once the value ends in "]". A newline
// in a section name or value would start a line of its own; here "[b]" would open another section.
TEST(SectionKeyValueFile, RefusesWhatCouldNotBeReadBack) {
  SectionKeyValueFile file = make({"[a]", "k=1"});
  EXPECT_FALSE(file.set_section_key("a", "[k", "v"));
  EXPECT_FALSE(file.set_section_key("a\nb", "k", "v"));
  EXPECT_FALSE(file.set_section_key("a", "k", "v\n[b]"));
  EXPECT_EQ(file.lines(), (Lines{"[a]", "k=1"}));
}

TEST(SectionKeyValueFile, RoundTripThroughDisk) {
  zarn_test::TempDir dir;
  const std::string path = dir.file("app.ini");
  ASSERT_TRUE(zarn_test::writeFile(path, "; settings\n[net]\nip = 10.0.0.1\n\n[disk]\nsize=1\n"));
  SectionKeyValueFile file;
  ASSERT_TRUE(file.load(path));
  EXPECT_EQ(sectionValues(file, "net", "ip"), Lines{"10.0.0.1"});
  file.set_section_key("disk", "size", "2");
  ASSERT_TRUE(file.save());
  EXPECT_EQ(zarn_test::readFile(path), "; settings\n[net]\nip = 10.0.0.1\n\n[disk]\nsize=2\n");
}

}  // namespace
