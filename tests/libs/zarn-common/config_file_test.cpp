// One XML property file: loading, lookups, in-memory changes, saving and
// change detection.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <map>
#include <string>
#include <utility>

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "zarn/Logging.h"
#include "zarn/configfile.h"

namespace {

using zarn_test::FileSizeLimit;
using zarn_test::LogCapture;
using zarn_test::readFile;
using zarn_test::TempDir;
using zarn_test::writeFile;

// An ASSERT in a helper leaves only the helper: the calling test is marked as failed but runs on.
void setModificationTime(const std::string& path, time_t seconds, long nanoseconds) {
  struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// If stat fails, the zeroed structure gives a time of 0.
struct timespec modificationTime(const std::string& path) {
  struct stat st = {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

const char kTwoEntries[] =
    "<ZARN-service>\n"
    "  <properties>\n"
    "    <property name=\"a\" value=\"1\"/>\n"
    "    <property name=\"b\" value=\"2\"/>\n"
    "  </properties>\n"
    "</ZARN-service>\n";

// Entries count only if they are property elements with a name inside the first properties
// element. A missing value reads as "", and of two entries with the same name the later one wins.
TEST(ConfigFile, LoadsTheEntriesOfTheFirstPropertiesElement) {
  TempDir dir;
  const std::string path = dir.file("c.xml");
  ASSERT_TRUE(writeFile(path,
                        "<root>\n"
                        "  <other><property name=\"x\" value=\"no\"/></other>\n"
                        "  <properties>\n"
                        "    <property name=\"k\" value=\"first\"/>\n"
                        "    <property value=\"nameless\"/>\n"
                        "    <setting name=\"s\" value=\"no\"/>\n"
                        "    <property name=\"empty\"/>\n"
                        "    <property name=\"Case\" value=\"upper\"/>\n"
                        "    <property name=\"k\" value=\"second\"/>\n"
                        "  </properties>\n"
                        "  <properties><property name=\"y\" value=\"no\"/></properties>\n"
                        "</root>\n"));
  configfile file(path);
  ASSERT_TRUE(file.load());

  // The map is filled in advance to show that getValues merges: "kept" has no entry in the file
  // and stays, while "k" is overwritten.
  std::map<std::string, std::string> values{{"kept", "yes"}, {"k", "old"}};
  file.getValues(values);
  const std::map<std::string, std::string> expected{
      {"kept", "yes"}, {"k", "second"}, {"empty", ""}, {"Case", "upper"}};
  EXPECT_EQ(values, expected);

  // A failed lookup clears the output as well, so "stale" must not survive. "case" is not found
  // because names are case-sensitive and the file has "Case".
  std::string value = "stale";
  EXPECT_FALSE(file.get("case", value));
  EXPECT_EQ(value, "");
  EXPECT_TRUE(file.get("empty", value));
  EXPECT_EQ(value, "");
  EXPECT_EQ(file.find("x"), nullptr);
  EXPECT_NE(file.find("k"), nullptr);
}

// Covers each way a load can fail: no file, broken XML, an empty file, no root element, no
// properties element, and a directory at the path. The object must then act as empty and refuse
// changes.
TEST(ConfigFile, FailedLoadsLeaveNoEntriesAndRefuseSet) {
  TempDir dir;
  ASSERT_EQ(mkdir(dir.file("adir").c_str(), 0755), 0);
  struct Case {
    const char* name;
    const char* content;  // null: no file
    std::string message;
  } cases[] = {
      {"missing", nullptr, "[DEBUG] configuration file not found " + dir.file("missing")},
      {"broken", "<ZARN-service><properties>", "[ERROR] failed to load file " + dir.file("broken") + " ("},
      {"empty", "", "[ERROR] failed to load file " + dir.file("empty") + " ("},
      {"noroot", "<!-- nothing -->\n",
       "[ERROR] invalid file " + dir.file("noroot") + " (missing ZARN-service element)"},
      {"noproperties", "<ZARN-service><property name=\"a\" value=\"1\"/></ZARN-service>",
       "[ERROR] invalid file '" + dir.file("noproperties") + "' (missing properties element)"},
      {"adir", nullptr, "[ERROR] failed to load file " + dir.file("adir") + " (Is a directory)"},
  };
  for (const Case& c : cases) {
    const std::string path = dir.file(c.name);
    // No file is written for a null content: "missing" stays absent and "adir" is the directory
    // made above.
    if (c.content != nullptr) {
      ASSERT_TRUE(writeFile(path, c.content));
    }
    // A fresh capture for each case, so that a message from an earlier case cannot satisfy the
    // checks.
    LogCapture log;
    configfile file(path);
    EXPECT_FALSE(file.load()) << c.name;
    EXPECT_TRUE(log.has(c.message)) << c.name << ":\n" << log.text();
    std::string value = "stale";
    EXPECT_FALSE(file.get("a", value)) << c.name;
    EXPECT_EQ(value, "");
    std::map<std::string, std::string> values;
    file.getValues(values);
    EXPECT_TRUE(values.empty()) << c.name;
    EXPECT_FALSE(file.set("a", "2")) << c.name;
    EXPECT_TRUE(log.has("[ERROR] setting value is not supported, make sure to use an existing file"))
        << c.name;
    if (c.content != nullptr) {
      // The refused set must not have touched the file.
      EXPECT_EQ(readFile(path), c.content) << c.name;
    }
  }
}

TEST(ConfigFile, AFailedReloadDropsTheEntriesAMissingFileKeepsTheDocument) {
  TempDir dir;
  const std::string path = dir.file("c.xml");
  ASSERT_TRUE(writeFile(path, kTwoEntries));
  configfile file(path);
  ASSERT_TRUE(file.load());

  // The object has loaded the file once before it disappears. That sets this case apart from a
  // file that was never there, where set is refused.
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_FALSE(file.load());
  std::string value;
  EXPECT_FALSE(file.get("a", value));
  // The document is still held: a set writes it back with the new entry.
  ASSERT_TRUE(file.set("c", "3"));
  // The file no longer exists at this point, so save has to create it again.
  ASSERT_TRUE(file.save());
  configfile again(path);
  ASSERT_TRUE(again.load());
  EXPECT_TRUE(again.get("a", value));
  EXPECT_EQ(value, "1");
  EXPECT_TRUE(again.get("c", value));
  EXPECT_EQ(value, "3");
}

TEST(ConfigFile, SetChangesTheLastDuplicateAndAppendsNewKeysNameFirst) {
  TempDir dir;
  const std::string path = dir.file("c.xml");
  ASSERT_TRUE(writeFile(path,
                        "<ZARN-service><properties>"
                        "<property name=\"k\" value=\"one\"/>"
                        "<property name=\"k\" value=\"two\"/>"
                        "</properties></ZARN-service>"));
  configfile file(path);
  ASSERT_TRUE(file.load());
  // Lookups return the last duplicate, so set must change that one. If it changed the first, a
  // following get would still give "two".
  ASSERT_TRUE(file.set("k", "changed"));
  ASSERT_TRUE(file.set("new", ""));
  // Nothing reaches the disk before save.
  EXPECT_EQ(readFile(path).find("changed"), std::string::npos);
  ASSERT_TRUE(file.save());

  const std::string text = readFile(path);
  EXPECT_NE(text.find("name=\"k\" value=\"one\""), std::string::npos) << text;
  EXPECT_NE(text.find("name=\"k\" value=\"changed\""), std::string::npos) << text;
  EXPECT_EQ(text.find("two"), std::string::npos) << text;
  // A new entry is the last child of properties.
  EXPECT_NE(text.find("<property name=\"new\" value=\"\" />\n    </properties>"), std::string::npos)
      << text;
}

// Runs the same changes twice, first through the set that copies its value and then through the
// one that takes it over, and compares the two saved files.
TEST(ConfigFile, SetTakingOverTheValueWritesWhatACopyingSetWrites) {
  TempDir dir;
  const std::string original =
      "<ZARN-service><properties>"
      "<property name=\"k\" value=\"one\"/>"
      "<property name=\"k\" value=\"two\"/>"
      "<property name=\"bare\"/>"
      "<property name=\"typed\" type=\"int\" value=\"1\"/>"
      "</properties></ZARN-service>";
  // Between them the changes cover a duplicate name, an entry without a value attribute, one with
  // an extra attribute before the value, a long new value and an empty one.
  const std::pair<std::string, std::string> changes[] = {
      {"k", "changed"}, {"bare", "now set"}, {"typed", "2"}, {"new", std::string(5000, 'n')}, {"empty", ""}};
  std::string texts[2];
  for (int taken = 0; taken < 2; ++taken) {
    const std::string path = dir.file("c" + std::to_string(taken) + ".xml");
    ASSERT_TRUE(writeFile(path, original));
    configfile file(path);
    ASSERT_TRUE(file.load());
    for (const auto& change : changes) {
      if (taken == 1) {
        // A copy is moved from, so that change.second is still intact for the comparison after
        // get.
        std::string value = change.second;
        ASSERT_TRUE(file.set(change.first, std::move(value)));
      } else {
        ASSERT_TRUE(file.set(change.first, change.second));
      }
      // Reading back at once shows that a change is visible in memory before any save.
      std::string value;
      EXPECT_TRUE(file.get(change.first, value));
      EXPECT_EQ(value, change.second);
    }
    ASSERT_TRUE(file.save());
    texts[taken] = readFile(path);
  }
  EXPECT_EQ(texts[1], texts[0]);
  EXPECT_NE(texts[0].find("<property name=\"bare\" value=\"now set\" />"), std::string::npos) << texts[0];
}

TEST(ConfigFile, ValuesComeBackByteForByte) {
  TempDir dir;
  const std::string path = dir.file("c.xml");
  ASSERT_TRUE(writeFile(path, "<ZARN-service><properties/></ZARN-service>"));
  std::string json = "[";
  for (int i = 0; i < 2000; ++i) {
    json += "{\"InstanceID\":\"ZARN_ScheduledJob:" + std::to_string(i) +
            "\",\"ObjectPath\":\"root/cimv2:X.Name=\\\"a b\\\"\"},\n";
  }
  json += "]";
  // Every byte but NUL, several times over, so that each one is met at every
  // position of a sixteen-byte block.
  std::string allBytes;
  // A round is 255 bytes, one short of sixteen blocks of 16, so each byte moves back one position
  // per round. The byte 1 stands at offsets 0, 255 and 510, which are positions 0, 15 and 14 of a
  // block. Sixteen rounds visit all positions, and the seventeenth repeats the first.
  for (int round = 0; round < 17; ++round) {
    for (int c = 1; c < 256; ++c) allBytes += static_cast<char>(c);
  }
  const std::map<std::string, std::string> values{
      {"quotes", "\"double\" and 'single' and both \"'"},
      {"markup", "<a href=\"x\">&amp; & &lt; > ]]> <!-- -->"},
      {"references", "&#x41; &#65; &#xzz &#"},
      {"braces", "{\"k\": [1, {\"n\": null}]}"},
      {"whitespace", "  lead\nline\r\nwindows\rcr\ttab  trail  "},
      {"control", std::string("\x01\x02\x1f\x7f", 4)},
      {"utf8", "gr\xc3\xbc\xc3\x9f \xe2\x82\xac"},
      {"json", json},
      {"allBytes", allBytes},
      {"layout", std::string(20, 'a') + "<&>'\"\r\x01" + std::string(20, 'b')},
      {"", "empty key"},
  };
  {
    configfile file(path);
    ASSERT_TRUE(file.load());
    // All values go through a single save, so an error in escaping one of them could also damage
    // its neighbours.
    for (const auto& entry : values) ASSERT_TRUE(file.set(entry.first, entry.second));
    ASSERT_TRUE(file.save());
  }
  // Well-formed for any reader: markup and control characters are escaped; a
  // value with double quotes goes in single quotes and keeps them readable.
  const std::string text = readFile(path);
  EXPECT_NE(text.find("value='{\"k\": [1, {\"n\": null}]}'"), std::string::npos);
  // The double quote in this value selects single quotes around it. The double quote then stays as
  // it is, while the apostrophe has to be escaped. The carriage return is written as a reference,
  // since an XML reader may otherwise turn it into a line feed.
  EXPECT_NE(text.find("value='" + std::string(20, 'a') + "&lt;&amp;&gt;&apos;\"&#x0D;&#x01;" +
                      std::string(20, 'b') + "'"),
            std::string::npos);

  configfile reread(path);
  ASSERT_TRUE(reread.load());
  std::map<std::string, std::string> read;
  reread.getValues(read);
  // operator[] adds an absent key with an empty value. None of the expected values is empty, so a
  // lost entry fails here, and the size check below finds entries too many.
  for (const auto& entry : values) {
    EXPECT_EQ(read[entry.first], entry.second) << "key " << entry.first;
  }
  EXPECT_EQ(read.size(), values.size());
}

TEST(ConfigFile, LongValuesGetTheirQuotesAndEachSaveWritesOnlyItsOwnText) {
  TempDir dir;
  const std::string path = dir.file("c.xml");
  ASSERT_TRUE(writeFile(path, "<ZARN-service><properties/></ZARN-service>"));
  configfile file(path);
  ASSERT_TRUE(file.load());
  // Both lengths put the special characters far from the start and leave plain text after them, so
  // a scan that stops early would choose the wrong quotes.
  const std::string a(5000, 'a'), b(70, 'b');
  struct Case {
    std::string value;
    std::string written;  // between name="k" and " />"
  } cases[] = {
      // A double quote anywhere, however far in, puts the value in single quotes.
      {a + "\"" + b, " value='" + a + "\"" + b + "'"},
      {a + "&" + b + "\"", " value='" + a + "&amp;" + b + "\"'"},
      {a + "\"<" + b, " value='" + a + "\"&lt;" + b + "'"},
      {a + "'" + b, " value=\"" + a + "&apos;" + b + "\""},
      {a, " value=\"" + a + "\""},
      // After a longer text the file holds the shorter one alone.
      {"x", " value=\"x\""},
  };
  // All cases use the same object and the same key, so each save follows the one before it.
  // Comparing the whole file reveals text left over from a longer predecessor, above all when "x"
  // follows 5000 characters.
  for (const Case& c : cases) {
    ASSERT_TRUE(file.set("k", c.value));
    ASSERT_TRUE(file.save());
    EXPECT_EQ(readFile(path), "<ZARN-service>\n    <properties>\n        <property name=\"k\"" + c.written +
                                  " />\n    </properties>\n</ZARN-service>\n")
        << c.value.size();
    configfile reread(path);
    ASSERT_TRUE(reread.load());
    std::string value;
    EXPECT_TRUE(reread.get("k", value));
    EXPECT_EQ(value, c.value);
  }
}

// Comments, CDATA, foreign elements and additional attributes have to pass through load, set and
// save.
TEST(ConfigFile, NodesItDoesNotReadSurviveASave) {
  TempDir dir;
  const std::string path = dir.file("c.xml");
  ASSERT_TRUE(writeFile(path,
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                        "<!-- operator notes -->\n"
                        "<ZARN-service version=\"2\">\n"
                        "  <description lang=\"en\">Core &amp; more</description>\n"
                        "  <properties>\n"
                        "    <!-- a comment -->\n"
                        "    <property name=\"a\" value=\"1\" type=\"int\"/>\n"
                        "    <note><![CDATA[raw <text>]]></note>\n"
                        "  </properties>\n"
                        "</ZARN-service>\n"));
  {
    configfile file(path);
    ASSERT_TRUE(file.load());
    ASSERT_TRUE(file.set("a", "2"));
    ASSERT_TRUE(file.save());
  }
  const std::string text = readFile(path);
  // The parts are looked for one by one because a save may change the layout: the declaration, for
  // example, gets a space before its closing "?>".
  for (const char* part :
       {"<?xml version=\"1.0\" encoding=\"UTF-8\" ?>", "<!-- operator notes -->",
        "<ZARN-service version=\"2\">", "<description lang=\"en\">Core &amp; more</description>",
        "<!-- a comment -->", "name=\"a\" value=\"2\" type=\"int\"", "<![CDATA[raw <text>]]>"}) {
    EXPECT_NE(text.find(part), std::string::npos) << part << " in\n" << text;
  }
  configfile reread(path);
  ASSERT_TRUE(reread.load());
  std::string value;
  EXPECT_TRUE(reread.get("a", value));
  EXPECT_EQ(value, "2");
}

TEST(ConfigFile, AnInterruptedSaveLeavesThePreviousFileAndIsReported) {
  TempDir dir;
  const std::string path = dir.file("provider-runtime.xml");
  ASSERT_TRUE(writeFile(path, kTwoEntries));
  configfile file(path);
  ASSERT_TRUE(file.load());
  // 102400 bytes, far beyond the limit of 8192 set below, so the save must fail while it writes.
  ASSERT_TRUE(file.set("a", std::string(100 * 1024, 'x')));

  LogCapture log;
  bool saved;
  {
    // The limit covers the save alone and is gone before the log and the file are read.
    FileSizeLimit limit(8 * 1024);
    saved = file.save();
  }
  EXPECT_FALSE(saved);
  EXPECT_TRUE(log.has("[ERROR] failed to save file " + path + " (write: File too large)"))
      << log.text();
  // The comparison is with the whole old text, so a file cut off at the limit would fail.
  EXPECT_EQ(readFile(path), kTwoEntries);
  // The file at the path is the one recorded: it does not count as changed.
  EXPECT_FALSE(file.isFileChanged());
}

TEST(ConfigFile, SeesEveryOtherWriterButNotItsOwnSaves) {
  TempDir dir;
  const std::string path = dir.file("c.xml");
  ASSERT_TRUE(writeFile(path, kTwoEntries));
  // A fixed time makes the next step exact: the rewrite below differs from it only in the
  // nanoseconds.
  setModificationTime(path, 1700000000, 500);
  configfile file(path);
  ASSERT_TRUE(file.load());
  EXPECT_FALSE(file.isFileChanged());
  EXPECT_EQ(file.getLastWriteTime(), 1700000000);

  // Rewritten in place with as many bytes, within the same second.
  std::string changed = kTwoEntries;
  // Replaces three characters by three, so the size stays the same and cannot give the change
  // away.
  changed.replace(changed.find("\"1\""), 3, "\"9\"");
  ASSERT_TRUE(writeFile(path, changed));
  setModificationTime(path, 1700000000, 900);
  EXPECT_TRUE(file.isFileChanged());

  // Loading again records the new state, after which the file counts as unchanged.
  ASSERT_TRUE(file.load());
  EXPECT_FALSE(file.isFileChanged());
  ASSERT_TRUE(file.set("a", "own"));
  ASSERT_TRUE(file.save());
  // save must record the file it has just put in place, or the object would take its own write for
  // a foreign one.
  EXPECT_FALSE(file.isFileChanged());

  // Replaced by another file that carries the very same time and size.
  const struct timespec saved = modificationTime(path);
  const std::string own = readFile(path);
  // The copy is made while the original still exists, so the two have different inodes. After the
  // rename, with the time set back, size and modification time match the recorded ones and the
  // change must be noticed by something else.
  ASSERT_TRUE(writeFile(path + ".new", own));
  ASSERT_EQ(rename((path + ".new").c_str(), path.c_str()), 0);
  setModificationTime(path, saved.tv_sec, saved.tv_nsec);
  EXPECT_TRUE(file.isFileChanged());

  // A file that was loaded and then disappears counts as changed, and its write time reads as 0.
  ASSERT_EQ(unlink(path.c_str()), 0);
  EXPECT_EQ(file.getLastWriteTime(), 0);
  EXPECT_TRUE(file.isFileChanged());
  // This file was absent at the load and is absent still, so nothing has changed, although the
  // load itself failed.
  configfile missing(dir.file("never"));
  EXPECT_FALSE(missing.load());
  EXPECT_FALSE(missing.isFileChanged());
  EXPECT_EQ(missing.getLastWriteTime(), 0);
}

}  // namespace
