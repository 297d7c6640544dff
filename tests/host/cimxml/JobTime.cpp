/*
 * Polls for the end of a process and formats a time of day as CIM interval text, sleeping between
 * attempts in both cases.
 */
#include "JobTime.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <thread>

#include "support/TempDir.h"

namespace cimd_test {

bool processEnds(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (kill(pid, 0) != 0) return true;
    const std::string stat = zarn_test::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name stands in parentheses and may itself hold ")" or spaces, so the last ")" is
    // the reliable mark; the state letter is two characters on.
    const std::string::size_type end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string timeOfDayAhead(int ahead) {
  for (;;) {
    const time_t now = time(nullptr), then = now + ahead;
    struct tm a {}, b {};
    localtime_r(&now, &a);
    localtime_r(&then, &b);
    // At 23:59:50 with 20 ahead the days differ, so it retries until midnight has passed. `ahead`
    // must stay well below a day.
    if (a.tm_mday == b.tm_mday) {
      char text[32];
      std::snprintf(text, sizeof text, "00000000%02d%02d%02d.000000:000", b.tm_hour, b.tm_min, b.tm_sec);
      return text;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));
  }
}

}  // namespace cimd_test
