/*
 * Checks that a file written atomically is either replaced whole or left as it was. Each test
 * works in its own temporary directory, calls the writer, and then compares content, permission
 * bits and the complete list of directory entries, so that a forgotten temporary file shows up as
 * an extra name. The failing cases provoke errors through a file size limit, an absent directory
 * and a directory in the target's place. One test covers the clean-up of leftovers, which goes by
 * name and age.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "zarn/AtomicFile.h"

namespace {

using zarn_test::FileSizeLimit;
using zarn_test::readFile;
using zarn_test::TempDir;
using zarn_test::writeFile;

// Hidden names are included, which matters because the temporaries start with a dot. A directory
// that cannot be opened gives an empty set.
std::set<std::string> entriesOf(const std::string& directory) {
  std::set<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.insert(name);
    }
    closedir(dir);
  }
  return names;
}

// Returns 0 when stat fails, which matches none of the modes expected here.
mode_t modeOf(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(AtomicFile, CreatesANewFileWithTheUsualModeAndReportsItsStatus) {
  TempDir dir;
  // With this umask a usual creation mode of 0666 becomes 0640, the value expected below. The old
  // mask is put back before the first ASSERT, which could leave the test early.
  mode_t old = umask(027);
  ZARN::AtomicWriteResult result = ZARN::writeFileAtomically(dir.file("new.xml"), "<a/>\n");
  umask(old);
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(readFile(dir.file("new.xml")), "<a/>\n");
  EXPECT_EQ(modeOf(dir.file("new.xml")), 0640u);

  struct stat st;
  ASSERT_EQ(stat(dir.file("new.xml").c_str(), &st), 0);
  // The reported status must describe the file now at the path, down to the nanoseconds.
  EXPECT_EQ(result.written.st_ino, st.st_ino);
  EXPECT_EQ(result.written.st_size, st.st_size);
  EXPECT_EQ(result.written.st_mtim.tv_sec, st.st_mtim.tv_sec);
  EXPECT_EQ(result.written.st_mtim.tv_nsec, st.st_mtim.tv_nsec);
  EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"new.xml"});
}

TEST(AtomicFile, ReplacingKeepsThePermissionBitsAndPutsANewFileInPlace) {
  TempDir dir;
  const std::string path = dir.file("store.xml");
  ASSERT_TRUE(writeFile(path, "old content"));
  // An unusual mode, so that keeping it cannot be confused with creating a file under a common
  // umask.
  ASSERT_EQ(chmod(path.c_str(), 0604), 0);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);

  ZARN::AtomicWriteResult result = ZARN::writeFileAtomically(path, "new");
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(readFile(path), "new");
  EXPECT_EQ(modeOf(path), 0604u);
  // A reader that opened the old file keeps reading the old file whole.
  EXPECT_NE(result.written.st_ino, before.st_ino);
  EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"store.xml"});
}

TEST(AtomicFile, AFixedModeHoldsForNewAndReplacedFilesWhateverTheUmask) {
  TempDir dir;
  const std::string path = dir.file("runtime.xml");
  const mode_t old = umask(022);
  ZARN::AtomicWriteResult made = ZARN::writeFileAtomically(path, "first", ZARN::kPrivateFileMode);
  EXPECT_EQ(modeOf(path), 0600u);
  // Loosens the file between the two writes, so that the second one has to set the mode again and
  // not copy what it finds.
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  ZARN::AtomicWriteResult replaced = ZARN::writeFileAtomically(path, "second", ZARN::kPrivateFileMode);
  umask(old);
  ASSERT_TRUE(made.ok) << made.error;
  ASSERT_TRUE(replaced.ok) << replaced.error;
  EXPECT_EQ(readFile(path), "second");
  EXPECT_EQ(modeOf(path), 0600u);  // a looser file is tightened
  EXPECT_EQ(replaced.written.st_mode & 07777, 0600u);
  EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"runtime.xml"});
}

TEST(AtomicFile, FollowsASymbolicLinkAndKeepsIt) {
  TempDir dir;
  ASSERT_TRUE(writeFile(dir.file("real/target.xml"), "old"));
  // The link text is relative and resolves against the directory of the link, so the new content
  // has to end up in real/.
  ASSERT_EQ(symlink("real/target.xml", dir.file("link.xml").c_str()), 0);

  ZARN::AtomicWriteResult result = ZARN::writeFileAtomically(dir.file("link.xml"), "new");
  ASSERT_TRUE(result.ok) << result.error;
  struct stat st;
  ASSERT_EQ(lstat(dir.file("link.xml").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(readFile(dir.file("real/target.xml")), "new");
  // A temporary left next to the link's target would show here.
  EXPECT_EQ(entriesOf(dir.file("real")), std::set<std::string>{"target.xml"});
}

TEST(AtomicFile, AFailedWriteLeavesThePreviousFileWholeAndNoTemporaryFile) {
  TempDir dir;
  const std::string path = dir.file("jobs.xml");
  const std::string previous(1000, 'p');
  ASSERT_TRUE(writeFile(path, previous));

  ZARN::AtomicWriteResult result;
  {
    // The old content of 1000 bytes fits under the limit, the new one of 65536 does not, so the
    // write breaks off part way. The block ends the limit before the results are examined.
    FileSizeLimit limit(4096);
    result = ZARN::writeFileAtomically(path, std::string(64 * 1024, 'n'));
  }
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("write"), std::string::npos) << result.error;
  EXPECT_EQ(readFile(path), previous);
  EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"jobs.xml"});
}

// A save killed before its rename leaves ".NAME.tmpXXXXXX" behind; only such
// leftovers of this one file that are old enough are cleaned up.
TEST(AtomicFile, RemovesOnlyOldTemporariesOfTheSameFile) {
  TempDir dir;
  const std::string target = dir.file("provider-runtime.xml");
  ASSERT_TRUE(writeFile(target, "<service/>"));
  const std::string old1 = dir.file(".provider-runtime.xml.tmpAbC123");
  const std::string old2 = dir.file(".provider-runtime.xml.tmpzzzzzz");
  const std::string young = dir.file(".provider-runtime.xml.tmpYoung1");
  const std::string other = dir.file(".provider.xml.tmpAbC123");
  // Seven characters follow ".tmp" here instead of six, so the name does not fit the pattern
  // although it is old enough.
  const std::string longer = dir.file(".provider-runtime.xml.tmpAbC1234");
  for (const std::string& path : {old1, old2, young, other, longer}) ASSERT_TRUE(writeFile(path, "x"));
  struct timespec times[2];
  // 120 seconds back, against the limit of 60 used below. The young file is left out of the loop
  // and keeps its current time, so only its age protects it.
  times[0].tv_sec = times[1].tv_sec = time(nullptr) - 120;
  times[0].tv_nsec = times[1].tv_nsec = 0;
  for (const std::string& path : {old1, old2, other, longer}) ASSERT_EQ(0, utimensat(AT_FDCWD, path.c_str(), times, 0));

  EXPECT_EQ(2, ZARN::removeStaleTemporaries(target, 60));
  EXPECT_EQ((std::set<std::string>{"provider-runtime.xml", ".provider-runtime.xml.tmpYoung1", ".provider.xml.tmpAbC123",
                                   ".provider-runtime.xml.tmpAbC1234"}),
            entriesOf(dir.path()));
  // A directory that does not exist counts as nothing removed.
  EXPECT_EQ(0, ZARN::removeStaleTemporaries(dir.file("missing/provider-runtime.xml"), 60));
}

TEST(AtomicFile, FailuresAreResults) {
  TempDir dir;
  // The file inside makes "busy" a non-empty directory, which rename cannot replace with a file.
  ASSERT_TRUE(writeFile(dir.file("busy/inside"), "x"));
  struct Case {
    const char* what;
    std::string path;
    const char* step;
  } cases[] = {
      {"directory missing", dir.file("missing/file.xml"), "mkstemp"},
      {"a non-empty directory in the way", dir.file("busy"), "rename"},
  };
  for (const Case& c : cases) {
    ZARN::AtomicWriteResult result = ZARN::writeFileAtomically(c.path, "content");
    EXPECT_FALSE(result.ok) << c.what;
    // The message has to begin with the name of the step that failed.
    EXPECT_EQ(result.error.compare(0, std::string(c.step).size(), c.step), 0)
        << c.what << ": " << result.error;
  }
  // In the "busy" case the temporary already existed when rename failed, so this also shows that
  // it was removed.
  EXPECT_EQ(entriesOf(dir.path()), std::set<std::string>{"busy"});
  EXPECT_EQ(entriesOf(dir.file("busy")), std::set<std::string>{"inside"});
}

}  // namespace
