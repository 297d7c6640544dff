/*
 * Exercises the ZARN logging functions and the trap hook through what a process shows outside:
 * captured standard streams, log files in temporary directories, and the signal a child dies from.
 * The level, the file name and the default module are process-wide globals, so the fixture puts
 * the first two back around each test, and tests that change anything else restore it themselves.
 * Most tests run a small lambda under the stream capture and compare the text after the time
 * stamp, whose fixed width of 19 characters is the offset used throughout.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <string>

#include "support/TempDir.h"
#include "zarn/Logging.h"

namespace {

using namespace ZARN;

// "DD/MM/YYYY HH:MM:SS" at the start of `line`.
bool startsWithStamp(const std::string& line) {
  // A '0' in the shape accepts any digit, and the other characters must match exactly. Only the
  // form is checked, so "99/99/9999 99:99:99" passes too.
  const std::string shape = "00/00/0000 00:00:00";
  if (line.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i) {
    // The cast matters because isdigit is undefined for negative values, which a plain char above
    // 0x7f can have.
    if (shape[i] == '0' ? !isdigit(static_cast<unsigned char>(line[i])) : line[i] != shape[i]) return false;
  }
  return true;
}

// Every test starts from the settings the library has when it is loaded.
class Logging : public ::testing::Test {
 protected:
  void SetUp() override { reset(); }
  void TearDown() override {
    // Environment variables outlive a test just as the globals do, so a value left set here would
    // reach whichever test runs next.
    reset();
    unsetenv("ZARN_LOG_LEVEL");
    unsetenv("ZARN_LOG_FILE");
    unsetenv("ZARN_TRAP");
  }
  // The default module is not reset here, so a test that changes it has to save and restore it.
  static void reset() {
    g_zarn_log_level = ZARN_LOG_WARN;
    g_zarn_log_file_name.clear();
  }

  struct Streams {
    std::string out, err;
  };
  // Runs `f` with both standard streams redirected and returns what it wrote to them. Captures of
  // the same stream cannot be nested, so `f` must not call this again.
  template <class F>
  static Streams capture(F f) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    f();
    Streams s;
    s.err = ::testing::internal::GetCapturedStderr();
    s.out = ::testing::internal::GetCapturedStdout();
    return s;
  }
  // Calls the function beneath the ZARN_LOG macro. The threshold is not applied on this path:
  // DEBUG text comes out even while the level is WARN, which the stream tests rely on.
  static void message(int level, const char* text) {
    zarn_log_message(level, nullptr, __FILE__, __LINE__, __func__, text);
  }
};

TEST_F(Logging, StartsAtWarnWithEmptyDestinationAndModule) {
  EXPECT_EQ(g_zarn_log_level, 2);
  EXPECT_EQ(g_zarn_log_file_name, "");
  EXPECT_EQ(g_zarn_log_module, "");
}

TEST_F(Logging, LevelNamesInAnyLetterCase) {
  const struct {
    const char* name;
    int level;
  } cases[] = {{"n", 4},     {"NONE", 4},    {"d", 0},    {"Debug", 0}, {"i", 1},
               {"INFO", 1},  {"Warning", 2}, {"WARN", 2}, {"w", 2},     {"e", 3},
               {"ErRoR", 3}, {"None", 4}};
  for (const auto& c : cases) {
    // Starting from the expected level would let a call that does nothing pass. Debug (0)
    // therefore starts from 3, and the others start from 0.
    g_zarn_log_level = c.level == 0 ? 3 : 0;  // something else first
    Streams s = capture([&] { zarn_log_set_level(std::string(c.name)); });
    EXPECT_EQ(g_zarn_log_level, c.level) << c.name;
    EXPECT_EQ(s.err, "") << c.name;
  }
}

TEST_F(Logging, InvalidLevelsKeepTheThresholdAndSayWhy) {
  g_zarn_log_level = 1;
  // Near misses: a longer word, a space on either side, nothing at all, and a digit given as text.
  // None is trimmed or matched by prefix.
  const char* names[] = {"warnings", " warn", "warn ", "", "5"};
  for (const char* name : names) {
    Streams s = capture([&] { zarn_log_set_level(std::string(name)); });
    EXPECT_EQ(s.err, std::string("Invalid log level - ") + name + "\n");
    EXPECT_EQ(g_zarn_log_level, 1);
  }
  // The name is reported as given, not lower-cased.
  EXPECT_EQ(capture([] { zarn_log_set_level(std::string("Verbose")); }).err,
            "Invalid log level - Verbose\n");

  // The integer overload accepts 0 to 4 and refuses the values just outside, again leaving the
  // threshold at 1.
  for (int level : {5, -1, 100}) {
    Streams s = capture([&] { zarn_log_set_level(level); });
    EXPECT_EQ(s.err, "Invalid log level - " + std::to_string(level) + "\n");
    EXPECT_EQ(g_zarn_log_level, 1);
  }
  for (int level = 0; level <= 4; ++level) {
    zarn_log_set_level(level);
    EXPECT_EQ(g_zarn_log_level, level);
  }
}

TEST_F(Logging, SuppressedLevelsComposeNothing) {
  int evaluated = 0;
  // Counts how often the message expression is evaluated, which shows whether the macro skips the
  // work and not merely the output.
  auto costly = [&] {
    ++evaluated;
    return "text";
  };
  Streams s = capture([&] {
    ZARN_LOG(ZARN_LOG_DEBUG, "debug " << costly());
    ZARN_LOG(ZARN_LOG_INFO, "info " << costly());
  });
  EXPECT_EQ(evaluated, 0);
  EXPECT_EQ(s.out + s.err, "");

  s = capture([&] {
    ZARN_LOG(ZARN_LOG_WARN, "warn " << costly());
    ZARN_LOG(ZARN_LOG_ERROR, "error " << 42);
  });
  // Only the WARN statement calls costly(); the ERROR one streams 42, so the count rises from 0 to
  // exactly 1.
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(s.out, "");
  EXPECT_NE(s.err.find("[WARN] warn text\n"), std::string::npos);
  EXPECT_NE(s.err.find("[ERROR] error 42\n"), std::string::npos);

  // "none" sets the threshold to 4, above ERROR (3), so even errors are dropped without evaluating
  // their text.
  zarn_log_set_level(std::string("none"));
  s = capture([&] { ZARN_LOG(ZARN_LOG_ERROR, "error " << costly()); });
  EXPECT_EQ(evaluated, 1);
  EXPECT_EQ(s.out + s.err, "");
}

TEST_F(Logging, LineHasTimeStampLevelAndText) {
  Streams s = capture([] { message(ZARN_LOG_ERROR, "Failed to execute ls"); });
  EXPECT_TRUE(startsWithStamp(s.err)) << s.err;
  EXPECT_EQ(s.err.substr(19), " [ERROR] Failed to execute ls\n");
}

// The stamp is the local wall-clock time, not UTC.
TEST_F(Logging, TimeStampIsLocalTime) {
  const char* oldTz = std::getenv("TZ");
  std::string saved = oldTz ? oldTz : "";
  // POSIX reverses the sign in TZ: "ZZZ-5" means local time is UTC plus five hours.
  setenv("TZ", "ZZZ-5", 1);  // five hours east of UTC, no daylight saving
  tzset();

  // Adds the five hours by hand and formats as UTC, so the expected text doesn't depend on TZ,
  // which is already restored when this is called.
  auto format = [](time_t t) {
    t += 5 * 3600;
    struct tm broken;
    gmtime_r(&t, &broken);
    // 19 characters of stamp and the terminating NUL.
    char buffer[20];
    strftime(buffer, sizeof buffer, "%d/%m/%Y %H:%M:%S", &broken);
    return std::string(buffer);
  };
  // The clock may tick over while the message is written, so the stamp may match the second before
  // or the second after.
  time_t before = time(nullptr);
  Streams s = capture([] { message(ZARN_LOG_ERROR, "x"); });
  time_t after = time(nullptr);

  // The zone is restored ahead of the assertions, because a failing ASSERT returns at once and
  // would leave later tests in the wrong zone.
  if (oldTz) {
    setenv("TZ", saved.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();

  ASSERT_GE(s.err.size(), 19u);
  std::string stamp = s.err.substr(0, 19);
  EXPECT_TRUE(stamp == format(before) || stamp == format(after))
      << stamp << " vs " << format(before);
}

TEST_F(Logging, DefaultStreamsByLevel) {
  const struct {
    int level;
    const char* name;
    // Levels below 2 go to stdout and the rest to stderr, even out of range: -1 lands on stdout
    // and 7 on stderr. Only 0 to 3 have names, so 4, valid as a threshold, prints as "unknown".
    bool toStdout;
  } cases[] = {{0, "DEBUG", true}, {1, "INFO", true}, {2, "WARN", false}, {3, "ERROR", false},
               {7, "unknown", false}, {-1, "unknown", true}, {4, "unknown", false}};
  for (const auto& c : cases) {
    Streams s = capture([&] { message(c.level, "m"); });
    const std::string& hit = c.toStdout ? s.out : s.err;
    const std::string& miss = c.toStdout ? s.err : s.out;
    EXPECT_EQ(hit.substr(19), std::string(" [") + c.name + "] m\n") << c.level;
    EXPECT_EQ(miss, "") << c.level;
  }
}

TEST_F(Logging, NamedStreamsTakeEveryLevel) {
  // A stream name overrides the choice by level: here ERROR goes to stdout, and below DEBUG goes
  // to stderr.
  zarn_log_set_filename("stdout");
  Streams s = capture([] { message(ZARN_LOG_ERROR, "to out"); });
  EXPECT_EQ(s.err, "");
  EXPECT_NE(s.out.find("[ERROR] to out\n"), std::string::npos);

  zarn_log_set_filename("stderr");
  s = capture([] { message(ZARN_LOG_DEBUG, "to err"); });
  EXPECT_EQ(s.out, "");
  EXPECT_NE(s.err.find("[DEBUG] to err\n"), std::string::npos);

  // Names are case-sensitive: "STDOUT" is a file (in the working directory).
  zarn_test::TempDir dir;
  std::string file = dir.file("STDOUT");
  zarn_log_set_filename(file);
  s = capture([] { message(ZARN_LOG_ERROR, "to file"); });
  EXPECT_EQ(s.out + s.err, "");
  EXPECT_NE(zarn_test::readFile(file).find("[ERROR] to file\n"), std::string::npos);
}

TEST_F(Logging, FileIsAppendedAndMadeAgainWhenRemoved) {
  zarn_test::TempDir dir;
  std::string file = dir.file("zarn.log");
  ASSERT_TRUE(zarn_test::writeFile(file, "earlier\n"));
  zarn_log_set_filename(file);

  Streams s = capture([] {
    message(ZARN_LOG_WARN, "one");
    message(ZARN_LOG_DEBUG, "two");
  });
  EXPECT_EQ(s.out + s.err, "");
  std::string text = zarn_test::readFile(file);
  // "earlier" with its newline is 8 characters, each stamp 19, " [WARN] one" with its newline 12
  // and " [DEBUG] two" with its newline 13: 71 in all. The exact size rules out extra output.
  ASSERT_EQ(text.size(), 8 + 19 + 12 + 19 + 13) << text;
  EXPECT_EQ(text.substr(0, 8), "earlier\n");
  EXPECT_TRUE(startsWithStamp(text.substr(8)));
  EXPECT_EQ(text.substr(8 + 19, 12), " [WARN] one\n");
  EXPECT_TRUE(startsWithStamp(text.substr(8 + 19 + 12)));
  EXPECT_EQ(text.substr(8 + 19 + 12 + 19), " [DEBUG] two\n");

  // Nothing stays open between messages: a removed file comes back.
  ASSERT_EQ(unlink(file.c_str()), 0);
  message(ZARN_LOG_ERROR, "three");
  text = zarn_test::readFile(file);
  // Comparing everything after the first stamp also shows that the new file holds this one line
  // and nothing of the old text.
  EXPECT_EQ(text.substr(19), " [ERROR] three\n");
}

TEST_F(Logging, NewLogFileIsMadeForOwnerAndGroupWhateverTheUmask) {
  zarn_test::TempDir dir;
  const std::string made = dir.file("zarn.log");
  const std::string kept = dir.file("kept.log");
  ASSERT_TRUE(zarn_test::writeFile(kept, ""));
  // 0604 is a mode the logger would not pick for itself, so any change to an existing file's
  // permissions would show.
  ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
  // A mode merely passed to open() would be narrowed by 077 to 0600, while a broad default would
  // show through with 0. Getting 0640 under all three means the umask has no say.
  for (mode_t mask : {022, 077, 0}) {
    // Each round needs a file that does not exist yet; in the first round there is nothing to
    // remove.
    unlink(made.c_str());
    const mode_t old = umask(mask);
    zarn_log_set_filename(made);
    message(ZARN_LOG_ERROR, "first");
    zarn_log_set_filename(kept);
    message(ZARN_LOG_ERROR, "again");
    // Put back before the assertions, so that a fatal failure does not leave the process with a
    // changed umask.
    umask(old);
    struct stat st;
    ASSERT_EQ(stat(made.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "umask " << mask;
    ASSERT_EQ(stat(kept.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u) << "umask " << mask;
  }
}

// Client text reaches the log in messages; it must not act on a terminal
// that shows the log nor make lines of its own.
TEST_F(Logging, EveryMessageIsOneLineWithoutControlCharacters) {
  zarn_test::TempDir dir;
  const std::string file = dir.file("zarn.log");
  zarn_log_set_filename(file);
  const std::string path = std::string("root/cimv2:X.Name=\"a\x1b]0;owned\x07\n") +
                           "01/01/2026 00:00:00 [ERROR] forged\xff\"";
  ZARN_LOG(ZARN_LOG_ERROR, "Job " << logValue(path) << " ran");
  ZARN_LOG(ZARN_LOG_ERROR, "Path " << logValue(std::string(100 * 1024, 'p')));
  const std::string text = zarn_test::readFile(file);
  const std::string::size_type firstEnd = text.find('\n');
  ASSERT_NE(firstEnd, std::string::npos);
  // The newline inside the value appears as the four characters \x0a, so the forged entry stays
  // within the first line. The first real newline is the one that ends the message.
  EXPECT_EQ(text.substr(19, firstEnd + 1 - 19),
            " [ERROR] Job root/cimv2:X.Name=\"a\\x1b]0;owned\\x07\\x0a"
            "01/01/2026 00:00:00 [ERROR] forged\\xff\" ran\n");
  const std::string second = text.substr(firstEnd + 1);
  // 100 * 1024 is 102400 bytes; 1024 are kept, followed by a UTF-8 ellipsis and the original size.
  EXPECT_EQ(second.substr(19), " [ERROR] Path " + std::string(1024, 'p') + "\xe2\x80\xa6[cut: 102400 bytes]\n");
}

TEST_F(Logging, UnopenableFileFallsBackToTheDefaultStreamEachTime) {
  zarn_test::TempDir dir;
  std::string file = dir.file("missing/zarn.log");
  zarn_log_set_filename(file);
  // The second round shows that opening is tried again for each message and that the complaint is
  // not limited to the first failure.
  for (int round = 0; round < 2; ++round) {
    Streams s = capture([] { message(ZARN_LOG_ERROR, "lost?"); });
    const std::string complaint = "Couldn't open log file " + file + "\n";
    ASSERT_EQ(s.err.compare(0, complaint.size(), complaint), 0) << s.err;
    EXPECT_EQ(s.err.substr(complaint.size() + 19), " [ERROR] lost?\n");
    EXPECT_EQ(s.out, "");

    // For INFO the two parts separate: the complaint still goes to stderr, while the message goes
    // to stdout.
    s = capture([] { message(ZARN_LOG_INFO, "info"); });
    EXPECT_EQ(s.err, complaint);
    EXPECT_EQ(s.out.substr(19), " [INFO] info\n");
  }
  EXPECT_EQ(g_zarn_log_file_name, file);  // the setting stays
}

TEST_F(Logging, EnvironmentSetsLevelAndFile) {
  setenv("ZARN_LOG_LEVEL", "Debug", 1);
  setenv("ZARN_LOG_FILE", "stdout", 1);
  zarn_log_loadenv();
  EXPECT_EQ(g_zarn_log_level, 0);
  EXPECT_EQ(g_zarn_log_file_name, "stdout");

  // Set but empty is still applied, and rejected.
  setenv("ZARN_LOG_LEVEL", "", 1);
  unsetenv("ZARN_LOG_FILE");
  Streams s = capture([] { zarn_log_loadenv(); });
  EXPECT_EQ(s.err, "Invalid log level - \n");
  EXPECT_EQ(g_zarn_log_level, 0);
  EXPECT_EQ(g_zarn_log_file_name, "stdout");

  // With both variables unset, loading changes nothing: the level stays at the 0 set earlier and
  // is not returned to a default.
  unsetenv("ZARN_LOG_LEVEL");
  s = capture([] { zarn_log_loadenv(); });
  EXPECT_EQ(s.err, "");
  EXPECT_EQ(g_zarn_log_level, 0);
}

TEST_F(Logging, DefaultModuleIsStoredButNotPrinted) {
  std::string saved = g_zarn_log_module;
  zarn_log_set_default_module("core");
  EXPECT_EQ(g_zarn_log_module, "core");
  // Module, file, line and function are all passed, yet the line holds only stamp, level and text.
  Streams s = capture([] { zarn_log_message(ZARN_LOG_ERROR, "mod", "file.cpp", 7, "fn", "t"); });
  EXPECT_EQ(s.err.substr(19), " [ERROR] t\n");
  zarn_log_set_default_module(saved);
}

TEST_F(Logging, TrapReturnsUnlessItsPointIsSelected) {
  unsetenv("ZARN_TRAP");
  for (int point : {0, 1, -3}) zarn_trap(point);
  // Leading blanks are skipped, so this selects point 12; neither 0 nor 11 matches.
  setenv("ZARN_TRAP", " 12", 1);
  zarn_trap(0);
  zarn_trap(11);
  // Reaching this line is the result, since a trap that fired would have ended the process.
  SUCCEED();
}

TEST_F(Logging, TrapStopsTheProcessWhenSelected) {
  // In this style the child process runs the test again from its start instead of continuing from
  // a fork, so the setenv calls before each EXPECT_EXIT take effect in the child as well.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  setenv("ZARN_TRAP", "abc", 1);  // no number reads as 0
  EXPECT_EXIT(zarn_trap(0), ::testing::KilledBySignal(SIGTRAP), "");
  // The number is read up to the first character that does not fit, so "-7x" selects point -7.
  setenv("ZARN_TRAP", "-7x", 1);
  EXPECT_EXIT(zarn_trap(-7), ::testing::KilledBySignal(SIGTRAP), "");
}

}  // namespace
