/*
 * Polls for the end of a process and does the arithmetic on CIM times that lets a test get a job
 * due within seconds. createDueSoon feeds timeOfDayAhead's text to the caller's create function,
 * reads the resulting start back through timestampMicroseconds, and retries with a longer lead
 * when the start fell on the next day.
 */
#include "JobTime.h"

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "support/TempDir.h"

namespace cimd_test {

bool processEnds(pid_t pid, int seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    if (kill(pid, 0) != 0) return true;
    const std::string stat = zarn_test::readFile("/proc/" + std::to_string(pid) + "/stat");
    // The command name in parentheses may itself hold spaces or parentheses, so the state letter
    // is looked for two characters after the last closing one.
    const std::string::size_type end = stat.rfind(')');
    if (end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'Z') return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

std::string timeOfDayAhead(int ahead) {
  const time_t then = time(nullptr) + ahead;
  struct tm at {};
  localtime_r(&then, &at);
  char text[32];
  std::snprintf(text, sizeof text, "00000000%02d%02d%02d.000000:000", at.tm_hour, at.tm_min, at.tm_sec);
  return text;
}

int64_t timestampMicroseconds(const std::string& text) {
  int year, month, day, hour, minute, second, usec, offset;
  char sign;
  if (text.size() != 25 || std::sscanf(text.c_str(), "%4d%2d%2d%2d%2d%2d.%6d%c%3d", &year, &month, &day, &hour,
                                       &minute, &second, &usec, &sign, &offset) != 9 ||
      (sign != '+' && sign != '-'))
    return -1;
  struct tm fields {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hour;
  fields.tm_min = minute;
  fields.tm_sec = second;
  // The fields are the local time at `offset` minutes east of UTC.
  const int64_t utc = static_cast<int64_t>(timegm(&fields)) - (sign == '+' ? 60 : -60) * int64_t(offset);
  // timegm reads the fields as UTC, hence the correction: 12:00 at +060 loses 3600 seconds and
  // becomes 11:00 UTC.
  return utc * 1000000 + usec;
}

std::string createDueSoon(const std::function<std::string(const std::string&)>& create,
                          const std::function<std::string(const std::string&)>& scheduledStart,
                          const std::function<bool(const std::string&)>& remove, int lead) {
  // With the default lead of 2 this makes at most eight tries: 2, 4, 8 and so on to 256.
  for (; lead <= 256; lead *= 2) {
    const std::string id = create(timeOfDayAhead(lead));
    if (id.empty()) return id;
    const int64_t answered = static_cast<int64_t>(time(nullptr)) * 1000000;
    const int64_t start = timestampMicroseconds(scheduledStart(id));
    // Tomorrow's time lies most of a day ahead; today's at most the lead.
    if (start >= 0 && start < answered + int64_t(12) * 3600 * 1000000) return id;
    // An unreadable start (-1) also ends here. Deleting first keeps no stray job behind for the
    // next try.
    if (!remove(id)) return std::string();
  }
  return std::string();
}

}  // namespace cimd_test
