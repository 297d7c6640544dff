#include "zarnctl/RuleOptions.h"

#include <strings.h>

#include "RunDate.h"

namespace ZARN {
namespace Ctl {

namespace {

const char* const kWeekdayNames[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};
const char* const kMonthNames[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};

// A whole number of at most `maxDigits` digits, nothing else.
bool number(const std::string& text, std::size_t maxDigits, int& value) {
  if (text.empty() || text.size() > maxDigits) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}

// The index of `text` in `names`: the full name or its first three letters.
int nameIndex(const std::string& text, const char* const* names, int count) {
  for (int i = 0; i < count; ++i) {
    const std::string name = names[i];
    if (strcasecmp(text.c_str(), name.c_str()) == 0) return i;
    if (text.size() == 3 && strncasecmp(text.c_str(), name.c_str(), 3) == 0) return i;
  }
  return -1;
}

bool parseAt(const std::string& text, TimeOfDay& time, std::string& error) {
  const std::string prefix = "--at " + text + ": ";
  std::size_t first = text.find(':');
  std::size_t second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
  int hours = 0, minutes = 0, seconds = 0;
  bool shaped = first != std::string::npos && number(text.substr(0, first), 2, hours);
  if (shaped) {
    const std::string minutePart =
        text.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    shaped = minutePart.size() == 2 && number(minutePart, 2, minutes);
  }
  if (shaped && second != std::string::npos) {
    const std::string secondPart = text.substr(second + 1);
    shaped = secondPart.size() == 2 && number(secondPart, 2, seconds);
  }
  if (!shaped) {
    error = prefix + "not a time of day (HH:MM or HH:MM:SS)";
    return false;
  }
  if (hours > 23) {
    error = prefix + "the hour must be 0 to 23";
    return false;
  }
  if (minutes > 59) {
    error = prefix + "the minute must be 0 to 59";
    return false;
  }
  if (seconds > 59) {
    error = prefix + "the second must be 0 to 59";
    return false;
  }
  time.hours = hours;
  time.minutes = minutes;
  time.seconds = seconds;
  return true;
}

}  // namespace

bool ruleFromArguments(const RuleArguments& arguments, Rule& rule, std::string& error) {
  rule = Rule();
  if (!arguments.at.empty()) {
    if (!parseAt(arguments.at, rule.time, error)) return false;
    rule.hasTime = true;
  }
  if (!arguments.weekday.empty()) {
    const int index = nameIndex(arguments.weekday, kWeekdayNames, 7);
    if (index < 0) {
      error = "--weekday " + arguments.weekday + ": not a weekday (Mon, Tue, Wed, Thu, Fri, Sat, Sun)";
      return false;
    }
    rule.hasWeekday = true;
    rule.weekday = index + 1;
  }
  if (!arguments.day.empty()) {
    int day = 0;
    if (!number(arguments.day, 2, day) || day < 1 || day > 31) {
      error = "--day " + arguments.day + ": the day of the month must be 1 to 31";
      return false;
    }
    rule.hasDay = true;
    rule.day = day;
  }
  if (!arguments.month.empty()) {
    int month = nameIndex(arguments.month, kMonthNames, 12);
    int numbered = 0;
    if (month < 0 && number(arguments.month, 2, numbered) && numbered >= 1 && numbered <= 12) month = numbered - 1;
    if (month < 0) {
      error = "--month " + arguments.month + ": not a month (Jan to Dec, or 1 to 12)";
      return false;
    }
    if (!rule.hasDay) {
      error = "--month " + arguments.month + ": a month needs --day";
      return false;
    }
    if (!cimple::run_date_occurs(static_cast<cimple::uint8>(month), static_cast<cimple::sint8>(rule.day))) {
      error = "--day " + arguments.day + " --month " + arguments.month + ": " + monthName(month) +
              " has no day " + std::to_string(rule.day);
      return false;
    }
    rule.hasMonth = true;
    rule.month = month;
  }
  return true;
}

}  // namespace Ctl
}  // namespace ZARN
