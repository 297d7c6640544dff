#include "zarnctl/RuleWords.h"

namespace ZARN {
namespace Ctl {

namespace {

std::string ordinal(int n) {
  const int tens = n % 100;
  const char* suffix = "th";
  if (tens < 11 || tens > 13) {
    if (n % 10 == 1) suffix = "st";
    else if (n % 10 == 2) suffix = "nd";
    else if (n % 10 == 3) suffix = "rd";
  }
  return std::to_string(n) + suffix;
}

std::string weekdayWord(int weekday) {
  const std::string name = weekdayName(weekday);
  return name.empty() ? "weekday " + std::to_string(weekday) : name;
}

std::string monthWord(int month) {
  const std::string name = monthName(month);
  return name.empty() ? "month " + std::to_string(month) : name;
}

}  // namespace

std::string ruleInWords(const Rule& rule) {
  const std::string at = timeOfDayText(rule.time);
  const bool weekdayRule = rule.hasWeekday && rule.weekday != 0;
  const bool weekOfMonth = rule.hasDay && (rule.day == 1 || rule.day == 8 || rule.day == 15 || rule.day == 22);
  std::string words;
  if (rule.hasMonth) {
    const std::string month = monthWord(rule.month);
    if (!rule.hasDay)
      words = month + ", today's day";
    else if (!weekdayRule)
      words = month + " " + std::to_string(rule.day);
    else if (weekOfMonth)
      words = ordinal((rule.day + 6) / 7) + " " + weekdayWord(rule.weekday) + " of " + month;
    else
      words = weekdayWord(rule.weekday) + " from " + month + " " + std::to_string(rule.day);
  } else if (rule.hasDay) {
    if (!weekdayRule)
      words = ordinal(rule.day) + " of the month";
    else if (weekOfMonth)
      words = ordinal((rule.day + 6) / 7) + " " + weekdayWord(rule.weekday) + " of the month";
    else
      words = weekdayWord(rule.weekday) + " from the " + ordinal(rule.day) + " of the month";
  } else if (rule.hasWeekday) {
    words = weekdayRule ? weekdayWord(rule.weekday) : "weekly";
  } else {
    words = "daily";
  }
  return words + " " + at;
}

}  // namespace Ctl
}  // namespace ZARN
