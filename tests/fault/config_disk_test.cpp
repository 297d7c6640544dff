// The common library's file writes on a disk that is full or read-only: a
// configuration stack's last file and the key-value files. A failed save
// says so in the log, leaves the previous file whole and no temporary file
// behind, and the first save after the space is back writes everything.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>

#include "TmpfsMount.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "zarn/AtomicFile.h"
#include "zarn/Config.h"
#include "zarn/InstallRoot.h"
#include "zarn/KeyValueFile.h"
#include "zarn/Util.h"

namespace {

using fault_test::listDirectory;
using fault_test::TmpfsMount;
using zarn_test::readFile;
using zarn_test::writeFile;

const std::size_t kDiskBytes = 64 * 1024;

class ConfigOnATinyDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    disk.reset(new TmpfsMount(ZARN::installPath("disk"), kDiskBytes));
    if (!disk->mounted()) GTEST_SKIP() << disk->skipReason();
    main = disk->directory() + "/provider.xml";
    runtime = disk->directory() + "/provider-runtime.xml";
    ASSERT_TRUE(writeFile(main, "<service><properties><property name=\"level\" value=\"warn\"/></properties></service>\n"));
    ASSERT_TRUE(writeFile(runtime, "<service><properties/></service>\n"));
  }
  void TearDown() override { disk.reset(); }

  // A stack as the services make it: defaults first, writes to the last.
  std::unique_ptr<ZARN::Config> stack() {
    std::unique_ptr<ZARN::Config> config(new ZARN::Config());
    config->setAutomaticReload(true);
    EXPECT_TRUE(config->addFile(main, true));
    EXPECT_TRUE(config->addFile(runtime, true));
    return config;
  }
  std::string valueIn(const std::string& key) {
    std::string value;
    stack()->get(key, value);
    return value;
  }

  std::unique_ptr<TmpfsMount> disk;
  std::string main, runtime;
};

// How a refused save must look, whatever the reason.
void expectRefusedSave(const zarn_test::LogCapture& log, const std::string& path, const char* reason,
                       const std::string& fileBefore, const std::string& directory, const std::string& listing) {
  EXPECT_TRUE(log.has("[ERROR] failed to save file " + path + " (")) << log.text();
  EXPECT_TRUE(log.has(reason)) << log.text();
  EXPECT_EQ(fileBefore, readFile(path));
  EXPECT_EQ(listing, listDirectory(directory)) << "a temporary file was left behind";
}

TEST_F(ConfigOnATinyDisk, AFullDiskRefusesTheSaveKeepsTheFileAndTheNextSaveWritesAll) {
  std::unique_ptr<ZARN::Config> config = stack();
  const std::string first(6000, 'a'), second(6000, 'b');
  ASSERT_TRUE(config->set("jobList", first));
  ASSERT_TRUE(config->set("uniqueId", "3"));
  const std::string before = readFile(runtime);
  ASSERT_TRUE(disk->fill());
  {
    zarn_test::LogCapture log;
    EXPECT_FALSE(config->set("jobList", second));
    EXPECT_FALSE(config->set("uniqueId", "4"));
    expectRefusedSave(log, runtime, "No space left on device", before, disk->directory(),
                      ".filler provider-runtime.xml provider.xml");
  }
  // The stack answers from the file as it is: the refused values are not in effect.
  std::string value;
  EXPECT_TRUE(config->get("jobList", value));
  EXPECT_EQ(first, value);
  EXPECT_TRUE(config->get("uniqueId", value));
  EXPECT_EQ("3", value);

  disk->drain();
  ASSERT_TRUE(config->set({{"jobList", second}, {"uniqueId", "4"}}));
  EXPECT_EQ(second, valueIn("jobList"));
  EXPECT_EQ("4", valueIn("uniqueId"));
  EXPECT_EQ("warn", valueIn("level"));
  EXPECT_EQ("provider-runtime.xml provider.xml", listDirectory(disk->directory()));
}

TEST_F(ConfigOnATinyDisk, AReadOnlyDiskRefusesTheSaveAndWritesAgainOnceWritable) {
  std::unique_ptr<ZARN::Config> config = stack();
  ASSERT_TRUE(config->set("jobList", "kept"));
  const std::string before = readFile(runtime);
  ASSERT_TRUE(disk->setReadOnly(true));
  {
    zarn_test::LogCapture log;
    EXPECT_FALSE(config->set("jobList", "refused"));
    EXPECT_FALSE(config->set({{"jobList", "refused"}, {"uniqueId", "9"}}));
    expectRefusedSave(log, runtime, "Read-only file system", before, disk->directory(),
                      "provider-runtime.xml provider.xml");
  }
  EXPECT_EQ("kept", valueIn("jobList"));

  ASSERT_TRUE(disk->setReadOnly(false));
  ASSERT_TRUE(config->set("jobList", "refused"));
  EXPECT_EQ("refused", valueIn("jobList"));
}

// A new file that cannot be made (the runtime file of a first start on a
// full disk) is refused the same way and adds nothing to the stack.
TEST_F(ConfigOnATinyDisk, ANewFileOnAFullDiskIsRefusedWhole) {
  ASSERT_TRUE(disk->fill());
  zarn_test::LogCapture log;
  ZARN::Config config;
  const std::string fresh = disk->directory() + "/new.xml";
  EXPECT_FALSE(config.addNewFile(fresh, "service"));
  EXPECT_TRUE(log.has("[ERROR] failed to create new file " + fresh + " (")) << log.text();
  EXPECT_EQ(".filler provider-runtime.xml provider.xml", listDirectory(disk->directory()));
  EXPECT_FALSE(config.set("k", "v"));
}

// Key-value files: a full disk must not leave a truncated file, nor lose the
// file that was there (they were rewritten in place, which did both).
TEST_F(ConfigOnATinyDisk, KeyValueFilesOnAFullDiskFailAndKeepTheirContent) {
  const std::string vars = disk->directory() + "/vars";
  const std::string text = "# settings\nNAME=value\nPATH_LIST=" + std::string(3000, 'p') + "\n";
  ASSERT_TRUE(writeFile(vars, text));
  ASSERT_TRUE(disk->fill());

  zarn_test::LogCapture log;
  EXPECT_FALSE(ZARN::Util::set_keyvalue_file(vars, "NAME", std::string(9000, 'n')));
  EXPECT_TRUE(log.has("[ERROR] Failed to write file " + vars)) << log.text();
  EXPECT_EQ(text, readFile(vars));

  ZARN::KeyValueFile file('=', false);
  ASSERT_TRUE(file.load(vars));
  ASSERT_TRUE(file.set("NAME", std::string(9000, 'm')));
  EXPECT_FALSE(file.save());
  EXPECT_EQ(text, readFile(vars));
  EXPECT_EQ(".filler provider-runtime.xml provider.xml vars", listDirectory(disk->directory()))
      << "a temporary file was left behind";

  disk->drain();
  EXPECT_TRUE(file.save());
  std::string value;
  EXPECT_TRUE(ZARN::Util::get_keyvalue_file(vars, "NAME", value));
  EXPECT_EQ(std::string(9000, 'm'), value);
}

// A crash-safe replacement renames a new file over the path; over a device
// node or a pipe that would put a plain file in its place (as root, a save
// to /dev/full replaced the device node).
TEST(CrashSafeWrites, NeverReplaceAPipeOrADevice) {
  zarn_test::TempDir dir;
  const std::string pipe = dir.file("pipe");
  ASSERT_EQ(0, mkfifo(pipe.c_str(), 0600));
  ZARN::AtomicWriteResult result = ZARN::writeFileAtomically(pipe, "text");
  EXPECT_FALSE(result.ok);
  struct stat status;
  ASSERT_EQ(0, lstat(pipe.c_str(), &status));
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
  EXPECT_EQ("pipe", listDirectory(dir.path()));

  // Written to as it is, and still the device afterwards.
  EXPECT_TRUE(ZARN::Util::set_keyvalue_file("/dev/null", "k", "v"));
  ASSERT_EQ(0, stat("/dev/null", &status));
  EXPECT_TRUE(S_ISCHR(status.st_mode));
}

}  // namespace
