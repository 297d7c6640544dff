#include "zarnctl/CimTime.h"

#include <cstdio>
#include <cstdlib>

namespace ZARN {
namespace Ctl {

namespace {

bool digits(const std::string& text, std::size_t from, std::size_t count, int& value) {
  value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

bool shapeOk(const std::string& text) { return text.size() == 25 && text[14] == '.'; }

}  // namespace

bool parseCimTimestamp(const std::string& text, time_t& instant) {
  if (!shapeOk(text) || (text[21] != '+' && text[21] != '-')) return false;
  int year, month, day, hours, minutes, seconds, offset;
  if (!digits(text, 0, 4, year) || !digits(text, 4, 2, month) || !digits(text, 6, 2, day) ||
      !digits(text, 8, 2, hours) || !digits(text, 10, 2, minutes) || !digits(text, 12, 2, seconds) ||
      !digits(text, 22, 3, offset))
    return false;
  if (text[21] == '-') offset = -offset;
  struct tm fields = {};
  fields.tm_year = year - 1900;
  fields.tm_mon = month - 1;
  fields.tm_mday = day;
  fields.tm_hour = hours;
  fields.tm_min = minutes;
  fields.tm_sec = seconds;
  instant = timegm(&fields) - static_cast<time_t>(offset) * 60;
  return true;
}

bool parseCimInterval(const std::string& text, TimeOfDay& time) {
  if (!shapeOk(text) || text[21] != ':') return false;
  int days;
  return digits(text, 0, 8, days) && digits(text, 8, 2, time.hours) && digits(text, 10, 2, time.minutes) &&
         digits(text, 12, 2, time.seconds);
}

std::string cimInterval(const TimeOfDay& time) {
  char text[32];
  std::snprintf(text, sizeof text, "00000000%02d%02d%02d.000000:000", time.hours, time.minutes, time.seconds);
  return text;
}

std::string timeOfDayText(const TimeOfDay& time) {
  char text[16];
  if (time.seconds != 0)
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", time.hours, time.minutes, time.seconds);
  else
    std::snprintf(text, sizeof text, "%02d:%02d", time.hours, time.minutes);
  return text;
}

std::string localTimeText(time_t instant) {
  struct tm fields;
  localtime_r(&instant, &fields);
  char text[64];
  std::strftime(text, sizeof text, "%a %Y-%m-%d %H:%M:%S %Z", &fields);
  return text;
}

std::string isoTimeText(time_t instant) {
  struct tm fields;
  localtime_r(&instant, &fields);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &fields);
  const long offset = fields.tm_gmtoff / 60;
  char zone[48];
  std::snprintf(zone, sizeof zone, "%c%02ld:%02ld", offset < 0 ? '-' : '+', std::labs(offset) / 60,
                std::labs(offset) % 60);
  return std::string(text) + zone;
}

std::string cimTimestampText(time_t instant) {
  struct tm fields;
  localtime_r(&instant, &fields);
  char text[64];
  const long offset = fields.tm_gmtoff / 60;
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d%02d.000000%c%03ld", fields.tm_year + 1900,
                fields.tm_mon + 1, fields.tm_mday, fields.tm_hour, fields.tm_min, fields.tm_sec,
                offset < 0 ? '-' : '+', std::labs(offset));
  return text;
}

std::string spanText(long long seconds) {
  if (seconds < 0) seconds = 0;
  const long long days = seconds / 86400, hours = seconds % 86400 / 3600, minutes = seconds % 3600 / 60,
                  rest = seconds % 60;
  auto part = [](long long n, const char* unit) { return std::to_string(n) + unit; };
  if (days > 0) {
    std::string text = std::to_string(days) + (days == 1 ? " day" : " days");
    if (hours > 0) text += " " + part(hours, "h");
    return text;
  }
  if (hours > 0) return part(hours, "h") + (minutes > 0 ? " " + part(minutes, "min") : std::string());
  if (minutes > 0) return part(minutes, "min") + (rest > 0 ? " " + part(rest, "s") : std::string());
  return part(rest, "s");
}

}  // namespace Ctl
}  // namespace ZARN
