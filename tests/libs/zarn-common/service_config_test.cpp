// A service's configuration: its three files, the pseudo-keys, the data
// directory, and what happens to a runtime file that cannot be loaded.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/FileSizeLimit.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"
#include "zarn/Logging.h"
#include "zarn/ServiceConfig.h"

namespace {

using zarn_test::FileSizeLimit;
using zarn_test::LogCapture;
using zarn_test::readFile;
using zarn_test::TempDir;
using zarn_test::writeFile;

// Builds a properties document from the map. Names and values go in unescaped, so callers must not
// pass characters that are special in XML.
std::string propertiesFile(const std::map<std::string, std::string>& entries) {
  std::string text = "<ZARN-service>\n  <properties>\n";
  for (const auto& entry : entries) {
    text += "    <property name=\"" + entry.first + "\" value=\"" + entry.second + "\"/>\n";
  }
  return text + "  </properties>\n</ZARN-service>\n";
}

// The exact text expected in a runtime file that init() has just made.
const char kNewRuntimeFile[] = "<service>\n    <properties />\n</service>\n";

// Lists the names in `directory` that begin with `prefix`, in no particular order. A directory
// that cannot be opened gives an empty list, the same as no match.
std::vector<std::string> entriesStartingWith(const std::string& directory,
                                             const std::string& prefix) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name.compare(0, prefix.size(), prefix) == 0) names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

// Permission bits without the file type. A file that cannot be examined gives 0, which fails the
// comparisons with a real mode.
mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

bool isDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

class ServiceDirectory : public ::testing::Test {
 protected:
  std::string d() const { return m_dir.path(); }
  std::string mainFile() const { return d() + "/provider/provider.xml"; }
  std::string deployFile() const { return d() + "/provider/provider-deploy.xml"; }
  std::string runtimeFile() const { return d() + "/provider/provider-runtime.xml"; }

  // The framework builds a new fixture object for each test, so each starts with its own
  // directory.
  TempDir m_dir;
};

TEST_F(ServiceDirectory, StacksMainDeployRuntimeWithThePathPseudoKeys) {
  ASSERT_TRUE(writeFile(mainFile(), propertiesFile({{"k", "a"}, {"m", "main"}})));
  ASSERT_TRUE(writeFile(deployFile(), propertiesFile({{"d", "deploy"}, {"m", "deploy"}})));
  ASSERT_TRUE(writeFile(runtimeFile(), propertiesFile({{"k", "b"}})));
  // Snapshots for the check at the end that set() left these two files as they were.
  const std::string mainBefore = readFile(mainFile());
  const std::string deployBefore = readFile(deployFile());

  ZARN::ServiceConfig config;
  ASSERT_TRUE(config.init(d()));
  EXPECT_TRUE(config.isAutomaticReload());
  EXPECT_TRUE(isDirectory(d() + "/data"));

  std::string value, defaultValue;
  EXPECT_TRUE(config.get("k", value, defaultValue));
  // The runtime value "b" wins, and the default reported beside it is "a", the value from beneath
  // the runtime file. Key "m" has no runtime entry, so deploy beats main.
  EXPECT_EQ(value, "b");
  EXPECT_EQ(defaultValue, "a");
  EXPECT_TRUE(config.get("m", value));
  EXPECT_EQ(value, "deploy");

  struct {
    const char* key;
    std::string value;
  } pseudo[] = {{"$SERVICE_HOME_PATH", d()}, {"$SERVICE_DATA_PATH", d() + "/data"}};
  for (const auto& p : pseudo) {
    // The pseudo-keys have no default; the stale text shows that the argument is emptied and not
    // merely left alone.
    defaultValue = "stale";
    EXPECT_TRUE(config.get(p.key, value, defaultValue)) << p.key;
    EXPECT_EQ(value, p.value);
    EXPECT_EQ(defaultValue, "");
    EXPECT_TRUE(config.getEnv(p.key, value));
    EXPECT_EQ(value, p.value);
    // A new capture for each key, to show that refusing the write logs nothing.
    LogCapture log;
    EXPECT_FALSE(config.set(p.key, "/elsewhere")) << p.key;
    // In a batch it takes the other keys down with it.
    EXPECT_FALSE(config.set(std::vector<std::pair<std::string, std::string>>{{"k", "batch"}, {p.key, "/x"}}))
        << p.key;
    EXPECT_EQ(log.text(), "");
    // Still "b" and not "batch": the refused batch was not applied in part, although "k" came
    // first in it.
    EXPECT_TRUE(config.get("k", value));
    EXPECT_EQ(value, "b");
  }
  EXPECT_FALSE(config.get("$OTHER", value));
  EXPECT_EQ(value, "");

  std::map<std::string, std::string> values;
  config.getValues(values);
  // One entry per key with the winning value, plus both pseudo-keys.
  const std::map<std::string, std::string> expected{
      {"k", "b"}, {"m", "deploy"}, {"d", "deploy"},
      {"$SERVICE_HOME_PATH", d()}, {"$SERVICE_DATA_PATH", d() + "/data"}};
  EXPECT_EQ(values, expected);

  // Writes land in the runtime file only.
  EXPECT_TRUE(config.set("m", "runtime"));
  EXPECT_TRUE(config.set("new", "v"));
  EXPECT_TRUE(config.set(std::vector<std::pair<std::string, std::string>>{{"d", "batch"}, {"k", "batch"}}));
  EXPECT_EQ(readFile(mainFile()), mainBefore);
  EXPECT_EQ(readFile(deployFile()), deployBefore);
  // Read straight from disk with no separate save step, so set() itself must have written the
  // file.
  const std::string runtime = readFile(runtimeFile());
  for (const char* part : {"name=\"new\" value=\"v\"", "name=\"d\" value=\"batch\"", "name=\"k\" value=\"batch\""}) {
    EXPECT_NE(runtime.find(part), std::string::npos) << part << " in\n" << runtime;
  }
}

TEST_F(ServiceDirectory, MissingOptionalFilesAreCreatedOrLeftOut) {
  ASSERT_TRUE(writeFile(mainFile(), propertiesFile({{"k", "a"}})));
  LogCapture log;
  ZARN::ServiceConfig config;
  ASSERT_TRUE(config.init(d()));
  // A missing deploy file is normal and rates only DEBUG, whereas creating the runtime file is
  // logged as INFO.
  EXPECT_TRUE(log.has("[DEBUG] No provider deploy configuration file. file=" + deployFile()));
  EXPECT_TRUE(log.has("[INFO] creating new provider runtime configuration file. file=" +
                      runtimeFile()));
  EXPECT_FALSE(log.has("[ERROR]")) << log.text();
  EXPECT_EQ(readFile(runtimeFile()), kNewRuntimeFile);
  // The dot at the end of the prefix leaves out the runtime file itself, so this finds only copies
  // or temporary files left beside it.
  EXPECT_TRUE(entriesStartingWith(d() + "/provider", "provider-runtime.xml.").empty());

  // The deploy file stays in the stack and is picked up once it appears.
  ASSERT_TRUE(writeFile(deployFile(), propertiesFile({{"k", "deploy"}})));
  std::string value;
  EXPECT_TRUE(config.get("k", value));
  // No second init() is made; the read itself notices the new file, and deploy overrides main.
  EXPECT_EQ(value, "deploy");
}

// The runtime file holds the job store: only its owner may read it, however
// it came to be. The files an operator writes keep their modes.
TEST_F(ServiceDirectory, TheRuntimeFileIsPrivateTheOthersKeepTheirModes) {
  ASSERT_TRUE(writeFile(mainFile(), propertiesFile({{"k", "a"}})));
  ASSERT_TRUE(writeFile(deployFile(), propertiesFile({{"d", "b"}})));
  ASSERT_EQ(chmod(mainFile().c_str(), 0644), 0);
  ASSERT_EQ(chmod(deployFile().c_str(), 0664), 0);
  // Under this umask an ordinary new file would be 0644, so 0600 has to come from the
  // configuration code.
  const mode_t old = umask(022);
  {
    ZARN::ServiceConfig made;
    EXPECT_TRUE(made.init(d()));
    EXPECT_EQ(modeOf(runtimeFile()), 0600u) << "new";
    EXPECT_TRUE(made.set("jobList", "[]"));
    EXPECT_EQ(modeOf(runtimeFile()), 0600u) << "saved";
  }
  // A runtime file left looser by an earlier version is tightened by the
  // next save.
  ASSERT_EQ(chmod(runtimeFile().c_str(), 0644), 0);
  // Loading alone is not what is tested here: the mode is checked only after the set() that
  // rewrites the file.
  ZARN::ServiceConfig loaded;
  EXPECT_TRUE(loaded.init(d()));
  EXPECT_TRUE(loaded.set("jobList", "[{}]"));
  // Only EXPECT checks stand between the two umask calls, so a failed check cannot skip this
  // restore.
  umask(old);
  EXPECT_EQ(modeOf(runtimeFile()), 0600u) << "existing";
  EXPECT_EQ(modeOf(mainFile()), 0644u);
  EXPECT_EQ(modeOf(deployFile()), 0664u);
}

TEST_F(ServiceDirectory, WithoutTheMainFileNothingElseIsDone) {
  LogCapture log;
  ZARN::ServiceConfig config;
  EXPECT_FALSE(config.init(d()));
  EXPECT_TRUE(log.has("[WARN] No main provider configuration file. file=" + mainFile()));
  // A failed init leaves no trace: no runtime file, no data directory, and not even the home path
  // can be read.
  struct stat st;
  EXPECT_NE(stat(runtimeFile().c_str(), &st), 0);
  EXPECT_FALSE(isDirectory(d() + "/data"));
  std::string value;
  EXPECT_FALSE(config.get("$SERVICE_HOME_PATH", value));
}

TEST_F(ServiceDirectory, AnUnloadableRuntimeFileIsKeptAsideNotDestroyed) {
  ASSERT_TRUE(writeFile(mainFile(), propertiesFile({})));
  // Ends in the middle of an attribute value, like a job list whose writing was interrupted.
  const std::string jobs =
      "<service><properties><property name=\"jobList\" value=\"[{&quot;InstanceID&quot;";
  const char* contents[] = {
      jobs.c_str(),                                 // cut short: not well-formed
      "",                                           // empty
      "<!-- no element -->",                        // no root
      "<service><jobs value=\"1\"/></service>",  // no properties
  };
  for (const char* content : contents) {
    // Removes the copy kept in the previous round, so that the count of exactly one below refers
    // to this round.
    for (const std::string& old : entriesStartingWith(d() + "/provider", "provider-runtime.xml.")) {
      ASSERT_EQ(unlink((d() + "/provider/" + old).c_str()), 0);
    }
    ASSERT_TRUE(writeFile(runtimeFile(), content));
    // Made readable to others first, so that 0600 on the kept copy shows it was tightened.
    ASSERT_EQ(chmod(runtimeFile().c_str(), 0644), 0);
    LogCapture log;
    ZARN::ServiceConfig config;
    EXPECT_TRUE(config.init(d())) << content;
    EXPECT_EQ(readFile(runtimeFile()), kNewRuntimeFile) << content;

    std::vector<std::string> aside =
        entriesStartingWith(d() + "/provider", "provider-runtime.xml.unloadable-");
    ASSERT_EQ(aside.size(), 1u) << content;
    const std::string kept = d() + "/provider/" + aside[0];
    EXPECT_EQ(readFile(kept), content);
    EXPECT_EQ(modeOf(kept), 0600u) << content;
    EXPECT_TRUE(log.has("[ERROR] Unloadable provider runtime configuration file kept aside. file=" +
                        runtimeFile() + ", kept=" + kept))
        << log.text();
    // The replacement file is usable at once, not just present.
    EXPECT_TRUE(config.set("k", "v"));
  }

  // A second failure within the same second does not overwrite the first copy.
  ASSERT_TRUE(writeFile(runtimeFile(), "first broken"));
  ZARN::ServiceConfig first;
  EXPECT_TRUE(first.init(d()));
  ASSERT_TRUE(writeFile(runtimeFile(), "second broken"));
  ZARN::ServiceConfig second;
  EXPECT_TRUE(second.init(d()));
  std::vector<std::string> aside =
      entriesStartingWith(d() + "/provider", "provider-runtime.xml.unloadable-");
  // Counted by content because a copy from the last round of the loop is still there. Each broken
  // text must turn up exactly once.
  std::map<std::string, int> keptContents;
  for (const std::string& name : aside) ++keptContents[readFile(d() + "/provider/" + name)];
  EXPECT_EQ(keptContents["first broken"], 1);
  EXPECT_EQ(keptContents["second broken"], 1);
}

// Standard error into a pipe while the object lives: unlike a file, a pipe is
// not subject to the file-size limit.
class StderrPipe {
 public:
  StderrPipe() {
    ZARN::zarn_log_set_filename("stderr");
    ZARN::zarn_log_set_level(ZARN::ZARN_LOG_DEBUG);
    // Flushed before the switch so that text already buffered goes to the real stderr and not into
    // the pipe.
    fflush(stderr);
    m_saved = dup(2);
    if (pipe(m_pipe) == 0) dup2(m_pipe[1], 2);
  }
  // Ends the redirection if text() has not done so, then puts the log settings back to an empty
  // file name and WARN.
  ~StderrPipe() {
    release();
    ZARN::zarn_log_set_filename("");
    ZARN::zarn_log_set_level(ZARN::ZARN_LOG_WARN);
  }
  // Ends the capture as well as returning it: stderr is real again afterwards, and further calls
  // return the same text.
  std::string text() {
    release();
    return m_text;
  }

 private:
  // Restores stderr and drains the pipe, once; m_saved below zero marks it as done. Nothing reads
  // the pipe before this, so what is written meanwhile has to fit in the pipe's buffer or the
  // writer blocks.
  void release() {
    if (m_saved < 0) return;
    // Flushed while descriptor 2 is still the pipe, or the last messages would miss the capture.
    fflush(stderr);
    dup2(m_saved, 2);
    close(m_saved);
    m_saved = -1;
    // Descriptor 2 and this one are the pipe's write ends. Both must be gone before the loop,
    // since read() returns 0 only when no writer is left.
    close(m_pipe[1]);
    char buffer[4096];
    ssize_t n;
    while ((n = read(m_pipe[0], buffer, sizeof buffer)) > 0) m_text.append(buffer, n);
    close(m_pipe[0]);
  }
  int m_saved = -1;
  int m_pipe[2] = {-1, -1};
  std::string m_text;
};

TEST_F(ServiceDirectory, ARuntimeFileThatCannotBeMadeFailsTheInitButTheRestIsDone) {
  ASSERT_TRUE(writeFile(mainFile(), propertiesFile({{"k", "a"}})));
  ZARN::ServiceConfig config;
  bool initialised;
  StderrPipe log;
  {
    // The new runtime file's text is longer than this limit allows, so writing it fails. The limit
    // ends with the block, before the checks run.
    FileSizeLimit limit(8);
    initialised = config.init(d());
  }
  // Taken before the checks so that their failure messages reach the real stderr.
  const std::string text = log.text();
  EXPECT_FALSE(initialised);
  EXPECT_NE(text.find("[ERROR] failed to create new file " + runtimeFile() + " ("),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("[ERROR] Failed to create provider runtime configuration file. file=" +
                      runtimeFile()),
            std::string::npos);
  // The failure does not stop the remaining steps: the data directory exists, and both the
  // pseudo-key and the main file's value can be read.
  EXPECT_TRUE(isDirectory(d() + "/data"));
  std::string value;
  EXPECT_TRUE(config.get("$SERVICE_DATA_PATH", value));
  EXPECT_TRUE(config.get("k", value));
  EXPECT_EQ(value, "a");
}

TEST_F(ServiceDirectory, ADataDirectoryThatCannotBeMadeIsReportedOnly) {
  ASSERT_TRUE(writeFile(mainFile(), propertiesFile({})));
  // A regular file at the path makes creating the directory fail.
  ASSERT_TRUE(writeFile(d() + "/data", "a file in the way"));
  LogCapture log;
  ZARN::ServiceConfig config;
  EXPECT_TRUE(config.init(d()));
  EXPECT_TRUE(log.has("[ERROR] Exception while creating directory " + d() + "/data : "))
      << log.text();
  // The obstructing file is left as it was, and init() above still returned true.
  EXPECT_EQ(readFile(d() + "/data"), "a file in the way");
}

}  // namespace
