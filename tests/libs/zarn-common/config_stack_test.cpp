// Stacks of property files: lookup order, defaults, write rules and
// automatic reload.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "zarn/Config.h"
#include "zarn/Logging.h"

namespace {

using zarn_test::FileSizeLimit;
using zarn_test::LogCapture;
using zarn_test::readFile;
using zarn_test::TempDir;
using zarn_test::writeFile;

// Builds the smallest file that the stack accepts. Names and values go in unescaped, so callers
// must not pass quotes, ampersands or angle brackets. The map puts the entries in key order.
std::string propertiesFile(const std::map<std::string, std::string>& entries) {
  std::string text = "<ZARN-service>\n  <properties>\n";
  for (const auto& entry : entries) {
    text += "    <property name=\"" + entry.first + "\" value=\"" + entry.second + "\"/>\n";
  }
  return text + "  </properties>\n</ZARN-service>\n";
}

// Another program's write: new content and a modification time that differs
// from the one seen, without waiting for the clock.
void rewriteElsewhere(const std::string& path, const std::string& text) {
  ASSERT_TRUE(writeFile(path, text));
  // A fixed time in the past cannot equal that of a file written moments ago, so a change is
  // visible even when both writes fall within one clock tick.
  struct timespec times[2] = {{1600000000, 0}, {1600000000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

// The structure starts zeroed, so a failed stat gives time zero instead of an undefined value.
struct timespec modificationTime(const std::string& path) {
  struct stat st = {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

// Counts the saves of one file: each crash-safe save renames a new file into
// its place.
class SaveCounter {
 public:
  // The watch is on the directory, because a rename puts a different inode under the name and a
  // watch on the old file would not follow it. Non-blocking mode lets saves() stop once the queue
  // is empty instead of waiting for another event.
  SaveCounter(const std::string& directory, const std::string& name)
      : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), m_name(name) {
    EXPECT_GE(inotify_add_watch(m_fd, directory.c_str(), IN_MOVED_TO), 0);
  }
  ~SaveCounter() { close(m_fd); }

  // The saves since the last call.
  int saves() {
    int count = 0;
    // The records are read in place through a cast, so the buffer needs the alignment of the event
    // structure.
    alignas(struct inotify_event) char buffer[4096];
    for (ssize_t got; (got = read(m_fd, buffer, sizeof buffer)) > 0;) {
      for (const char* p = buffer; p < buffer + got;) {
        const struct inotify_event* event = reinterpret_cast<const struct inotify_event*>(p);
        // Events for other names in the directory are passed over. The length is checked first
        // because an event may come without a name.
        if (event->len > 0 && m_name == event->name) ++count;
        // Records vary in size: a fixed header, then len bytes holding the name and its padding.
        // Stepping by the header alone would land inside the name.
        p += sizeof(struct inotify_event) + event->len;
      }
    }
    return count;
  }

 private:
  int m_fd;
  std::string m_name;
};

// A vector and not a map, so that a batch can hold the same key twice and keep the order of its
// entries.
typedef std::vector<std::pair<std::string, std::string>> Entries;

// Files A, B, C stacked in that order; k is '1' in A and '3' in C.
class ThreeFiles : public ::testing::Test {
 protected:
  // The second argument of addFile tells whether the file is required. The order of the calls is
  // the order of the stack, so c.xml becomes the file that takes the writes.
  void SetUp() override {
    ASSERT_TRUE(writeFile(a(), propertiesFile({{"k", "1"}, {"onlyA", "a"}, {"shadowed", "a"}})));
    ASSERT_TRUE(writeFile(b(), propertiesFile({{"onlyB", "b"}, {"shadowed", "b"}})));
    ASSERT_TRUE(writeFile(c(), propertiesFile({{"k", "3"}})));
    ASSERT_TRUE(m_config.addFile(a(), true));
    ASSERT_TRUE(m_config.addFile(b(), false));
    ASSERT_TRUE(m_config.addFile(c(), true));
  }
  std::string a() const { return m_dir.file("a.xml"); }
  std::string b() const { return m_dir.file("b.xml"); }
  std::string c() const { return m_dir.file("c.xml"); }

  // Declared before the stack, so it is destroyed after it and the files exist for as long as the
  // stack does.
  TempDir m_dir;
  ZARN::Config m_config;
};

TEST_F(ThreeFiles, TheLastFileThatHoldsAKeyAnswersAndTheFirstGivesTheDefault) {
  struct Case {
    const char* key;
    bool found;
    const char* value;
    const char* defaultValue;
  } cases[] = {
      {"k", true, "3", "1"},
      {"onlyA", true, "a", "a"},
      {"onlyB", true, "b", ""},
      {"shadowed", true, "b", "a"},
      {"none", false, "", "untouched"},
  };
  // Both forms of get must agree on value and result. For shadowed, the second file answers b and
  // the first supplies the default a. For onlyB, the first file has no entry, so the default
  // becomes empty.
  for (const Case& c : cases) {
    // The stale text shows that a lookup that finds nothing empties the value, while the default
    // passed in stays as it was.
    std::string value = "stale";
    EXPECT_EQ(m_config.get(c.key, value), c.found) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
    std::string defaultValue = "untouched";
    value = "stale";
    EXPECT_EQ(m_config.get(c.key, value, defaultValue), c.found) << c.key;
    EXPECT_EQ(value, c.value) << c.key;
    EXPECT_EQ(defaultValue, c.defaultValue) << c.key;
  }
  // The entry put in beforehand must disappear: getValues replaces the map's contents and does not
  // add to them.
  std::map<std::string, std::string> values{{"gone", "x"}};
  m_config.getValues(values);
  const std::map<std::string, std::string> expected{
      {"k", "3"}, {"onlyA", "a"}, {"onlyB", "b"}, {"shadowed", "b"}};
  EXPECT_EQ(values, expected);
}

TEST_F(ThreeFiles, WritesGoToTheLastFileOnlyAndOnlyWhenTheValueChanges) {
  const std::string beforeA = readFile(a()), beforeB = readFile(b()), beforeC = readFile(c());
  // Taken before any set, because a save with identical text would leave the content equal and
  // show only in the time.
  const struct timespec timeC = modificationTime(c());

  // Equal to the effective value, wherever it comes from: nothing is written.
  EXPECT_TRUE(m_config.set("k", "3"));
  EXPECT_TRUE(m_config.set("onlyA", "a"));
  EXPECT_TRUE(m_config.set("shadowed", "b"));
  EXPECT_EQ(readFile(c()), beforeC);
  EXPECT_EQ(modificationTime(c()).tv_nsec, timeC.tv_nsec);
  // A value that an earlier file already provides is not copied into the last one.
  EXPECT_EQ(readFile(c()).find("onlyA"), std::string::npos);

  EXPECT_TRUE(m_config.set("onlyA", "changed"));
  // A missing key also reads as an empty string, so comparing values alone would take this for no
  // change. The key must be written because it was not found before.
  EXPECT_TRUE(m_config.set("fresh", ""));
  EXPECT_EQ(readFile(a()), beforeA);
  EXPECT_EQ(readFile(b()), beforeB);
  const std::string text = readFile(c());
  EXPECT_NE(text.find("<property name=\"onlyA\" value=\"changed\" />"), std::string::npos) << text;
  EXPECT_NE(text.find("<property name=\"fresh\" value=\"\" />"), std::string::npos) << text;

  std::string value, defaultValue;
  EXPECT_TRUE(m_config.get("onlyA", value, defaultValue));
  EXPECT_EQ(value, "changed");
  // The new value in the last file hides the first file's value but does not alter the default.
  EXPECT_EQ(defaultValue, "a");
}

TEST_F(ThreeFiles, ReloadsAFileAnotherProgramChanged) {
  LogCapture log;
  m_config.setAutomaticReload(true);
  // The lookup starts at the last file and finds k there, so one visit is enough to notice the
  // change.
  rewriteElsewhere(c(), propertiesFile({{"k", "4"}}));
  std::string value;
  EXPECT_TRUE(m_config.get("k", value));
  EXPECT_EQ(value, "4");
  EXPECT_TRUE(log.has("[INFO] Reloading new configuration. file=" + c())) << log.text();
  // The earlier files were not visited, so not looked at.
  EXPECT_FALSE(log.has("file=" + a()));

  // With reload off the stack keeps answering from memory.
  m_config.setAutomaticReload(false);
  rewriteElsewhere(c(), propertiesFile({{"k", "5"}}));
  EXPECT_TRUE(m_config.get("k", value));
  EXPECT_EQ(value, "4");
}

TEST_F(ThreeFiles, AFailedReloadFallsBackToEarlierFilesUntilTheFileIsGoodAgain) {
  LogCapture log;
  m_config.setAutomaticReload(true);
  // The elements are never closed, so the text does not parse.
  rewriteElsewhere(c(), "<ZARN-service><properties>");
  std::string value;
  EXPECT_TRUE(m_config.get("k", value));
  // The answer comes from a.xml. The 3 that c.xml held before the failed reload is not used any
  // more.
  EXPECT_EQ(value, "1");
  EXPECT_TRUE(log.has("[ERROR] Unable to reload configuration file: " + c())) << log.text();
  // A write would have to go into the last file, which has no usable content at this point, so it
  // is refused.
  EXPECT_FALSE(m_config.set("k", "7"));

  // This rewrite carries the same fixed modification time as the broken one, so recovery cannot
  // depend on that time having moved.
  rewriteElsewhere(c(), propertiesFile({{"k", "6"}}));
  EXPECT_TRUE(m_config.get("k", value));
  EXPECT_EQ(value, "6");
}

TEST_F(ThreeFiles, AFailedWriteKeepsWhatIsOnDiskAndARetryWritesAgain) {
  LogCapture log;
  const std::string before = readFile(c());
  // 65536 bytes, sixteen times the limit of 4096 set below, so the save cannot complete.
  const std::string big(64 * 1024, 'v');
  bool written;
  {
    // The limit lasts only for this block; the retry further down needs it gone.
    FileSizeLimit limit(4096);
    written = m_config.set("k", big);
  }
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.has("[ERROR] failed to save file " + c() + " (")) << log.text();
  EXPECT_EQ(readFile(c()), before);
  std::string value;
  EXPECT_TRUE(m_config.get("k", value));
  // The failed value was taken back in memory as well, so the stack and the file still agree.
  EXPECT_EQ(value, "3");

  // Had the big value stayed in memory, this call would see no change and write nothing. The
  // second stack then reads the file afresh, which shows that the value reached the disk.
  EXPECT_TRUE(m_config.set("k", big));
  ZARN::Config reread;
  ASSERT_TRUE(reread.addFile(c(), true));
  EXPECT_TRUE(reread.get("k", value));
  EXPECT_EQ(value, big);
}

TEST_F(ThreeFiles, ABatchSavesTheLastFileOnceWithEveryKeyThatChanges) {
  const std::string beforeA = readFile(a()), beforeB = readFile(b());
  // Must exist before the batch is stored, since a watch reports only what happens after it was
  // added.
  SaveCounter counter(m_dir.path(), "c.xml");
  // Four keys differ from their effective values: k goes from 3 to 4, onlyB from b to changed, and
  // fresh and twice are new. They must all arrive through a single rename.
  EXPECT_TRUE(m_config.set(Entries{
      {"k", "4"}, {"onlyA", "a"}, {"fresh", "x"}, {"onlyB", "changed"}, {"twice", "1"}, {"twice", "2"}}));
  EXPECT_EQ(counter.saves(), 1);
  EXPECT_EQ(readFile(a()), beforeA);
  EXPECT_EQ(readFile(b()), beforeB);

  ZARN::Config reread;
  ASSERT_TRUE(reread.addFile(c(), true));
  std::map<std::string, std::string> values;
  reread.getValues(values);
  // onlyA already had its value (from the first file): the last file does
  // not take it. Of two entries for one key the later counts.
  const std::map<std::string, std::string> expected{
      {"k", "4"}, {"fresh", "x"}, {"onlyB", "changed"}, {"twice", "2"}};
  EXPECT_EQ(values, expected);
  std::string value;
  EXPECT_TRUE(m_config.get("twice", value));
  EXPECT_EQ(value, "2");
}

TEST_F(ThreeFiles, ABatchThatChangesNothingWritesNothing) {
  const std::string before = readFile(c());
  const Entries batches[] = {
      {},
      {{"k", "3"}, {"onlyA", "a"}, {"shadowed", "b"}},
      {{"k", "9"}, {"k", "3"}},  // the later entry counts, and it is the value already held
  };
  SaveCounter counter(m_dir.path(), "c.xml");
  for (const Entries& batch : batches) {
    EXPECT_TRUE(m_config.set(batch)) << batch.size();
    // Each call drains the queue, so the count belongs to this batch alone.
    EXPECT_EQ(counter.saves(), 0) << batch.size();
    EXPECT_EQ(readFile(c()), before);
  }
  std::string value;
  EXPECT_TRUE(m_config.get("k", value));
  EXPECT_EQ(value, "3");
}

TEST_F(ThreeFiles, AFailedBatchLeavesNoneOfItInEffect) {
  LogCapture log;
  const std::string before = readFile(c());
  const std::string big(64 * 1024, 'v');
  bool written;
  {
    FileSizeLimit limit(4096);
    // The small entry stands first, so it would remain in effect if the entries were stored one by
    // one up to the failure.
    written = m_config.set(Entries{{"fresh", "x"}, {"k", big}});
  }
  EXPECT_FALSE(written);
  EXPECT_TRUE(log.has("[ERROR] failed to save file " + c() + " (")) << log.text();
  EXPECT_EQ(readFile(c()), before);
  std::string value;
  EXPECT_FALSE(m_config.get("fresh", value));
  EXPECT_TRUE(m_config.get("k", value));
  EXPECT_EQ(value, "3");

  // Nothing counts as stored already, so the same batch writes again.
  EXPECT_TRUE(m_config.set(Entries{{"fresh", "x"}, {"k", big}}));
  ZARN::Config reread;
  ASSERT_TRUE(reread.addFile(c(), true));
  EXPECT_TRUE(reread.get("fresh", value));
  EXPECT_EQ(value, "x");
  EXPECT_TRUE(reread.get("k", value));
  EXPECT_EQ(value, big);
}

TEST_F(ThreeFiles, ABatchComparesWithAndKeepsWhatAnotherProgramWrote) {
  m_config.setAutomaticReload(true);
  // The file now holds 4 for k, while the stack still has 3 in memory. The batch must read the
  // file again before comparing and saving, or the key theirs would be lost.
  rewriteElsewhere(c(), propertiesFile({{"k", "4"}, {"theirs", "t"}}));
  SaveCounter counter(m_dir.path(), "c.xml");
  EXPECT_TRUE(m_config.set(Entries{{"k", "4"}, {"mine", "m"}}));
  // Only mine is new, since k already equals what the other program wrote.
  EXPECT_EQ(counter.saves(), 1);
  ZARN::Config reread;
  ASSERT_TRUE(reread.addFile(c(), true));
  std::map<std::string, std::string> values;
  reread.getValues(values);
  const std::map<std::string, std::string> expected{{"k", "4"}, {"theirs", "t"}, {"mine", "m"}};
  EXPECT_EQ(values, expected);
}

TEST(ConfigStack, AddingFiles) {
  TempDir dir;
  ZARN::Config config;
  EXPECT_FALSE(config.addFile(dir.file("missing-required.xml"), true));
  std::string value = "stale";
  // The missing required file contributes nothing, and the lookup clears the stale value.
  EXPECT_FALSE(config.get("k", value));
  EXPECT_EQ(value, "");

  // An optional file that is missing stays in the list and holds nothing;
  // once it exists, a lookup with reload on picks it up.
  EXPECT_FALSE(config.addFile(dir.file("optional.xml"), false));
  ASSERT_TRUE(writeFile(dir.file("main.xml"), propertiesFile({{"k", "main"}})));
  EXPECT_TRUE(config.addFile(dir.file("main.xml"), true));
  config.setAutomaticReload(true);
  EXPECT_TRUE(config.get("k", value));
  EXPECT_EQ(value, "main");
  ASSERT_TRUE(writeFile(dir.file("optional.xml"), propertiesFile({{"k", "optional"}, {"o", "yes"}})));
  // The key o is not in main.xml, so the search goes on to the optional file and finds that it now
  // exists.
  EXPECT_TRUE(config.get("o", value));
  EXPECT_EQ(value, "yes");
  std::string defaultValue;
  EXPECT_TRUE(config.get("k", value, defaultValue));
  EXPECT_EQ(value, "main");
  // The optional file was added before main.xml, so it now supplies the default, while main.xml
  // still supplies the value.
  EXPECT_EQ(defaultValue, "optional");
}

TEST(ConfigStack, AnEmptyListHasNothingAndTakesNothing) {
  LogCapture log;
  ZARN::Config config;
  std::string value = "stale", defaultValue = "kept";
  EXPECT_FALSE(config.get("k", value));
  EXPECT_EQ(value, "");
  EXPECT_FALSE(config.get("k", value, defaultValue));
  // With no first file to ask, the default is left alone, although the value is cleared.
  EXPECT_EQ(defaultValue, "kept");
  EXPECT_FALSE(config.set("k", "v"));
  EXPECT_TRUE(log.has("[ERROR] file list is empty"));
  LogCapture batchLog;
  EXPECT_FALSE(config.set(Entries{{"k", "v"}, {"l", "w"}}));
  EXPECT_TRUE(batchLog.has("[ERROR] file list is empty"));
  std::map<std::string, std::string> values{{"x", "y"}};
  config.getValues(values);
  EXPECT_TRUE(values.empty());
}

TEST(ConfigStack, ALastFileWithoutPropertiesTakesNoWrite) {
  TempDir dir;
  // Well-formed XML, but without a properties element there is no place to store a key.
  const std::string text = "<ZARN-service><other/></ZARN-service>";
  ASSERT_TRUE(writeFile(dir.file("a.xml"), propertiesFile({{"k", "1"}})));
  ASSERT_TRUE(writeFile(dir.file("c.xml"), text));
  ZARN::Config config;
  ASSERT_TRUE(config.addFile(dir.file("a.xml"), true));
  EXPECT_FALSE(config.addFile(dir.file("c.xml"), false));
  // The file stays last in the list even though adding it returned false. The write is refused and
  // does not fall back to a.xml.
  EXPECT_FALSE(config.set("k", "2"));
  LogCapture log;
  EXPECT_FALSE(config.set(Entries{{"k", "2"}, {"n", "1"}}));
  EXPECT_TRUE(log.has("[ERROR] setting value is not supported, make sure to use an existing file"));
  EXPECT_EQ(readFile(dir.file("c.xml")), text);
}

TEST(ConfigStack, AddNewFileReplacesWhateverIsThereOrReportsWhyNot) {
  TempDir dir;
  const std::string path = dir.file("runtime.xml");
  ASSERT_TRUE(writeFile(path, "not xml at all"));
  ZARN::Config config;
  ASSERT_TRUE(config.addNewFile(path, "service"));
  // The second argument becomes the name of the root element, and the unreadable old content is
  // gone.
  EXPECT_EQ(readFile(path), "<service>\n    <properties />\n</service>\n");
  // The new file is already part of the stack, so it takes writes without a call to addFile.
  EXPECT_TRUE(config.set("k", "v"));
  std::string value;
  EXPECT_TRUE(config.get("k", value));
  EXPECT_EQ(value, "v");

  LogCapture log;
  // Directories on the way are not created, so this path cannot be opened for writing.
  const std::string unreachable = dir.file("no/such/dir/runtime.xml");
  ZARN::Config other;
  EXPECT_FALSE(other.addNewFile(unreachable, "service"));
  EXPECT_TRUE(log.has("[ERROR] failed to create new file " + unreachable + " (")) << log.text();
  EXPECT_FALSE(other.set("k", "v"));
}

}  // namespace
