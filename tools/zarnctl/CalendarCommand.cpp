// zarnctl calendar: a rule's next run times, computed here by the
// scheduler's own calculation; no host is asked.
#include <json-c/json.h>

#include <cstdio>

#include "zarnctl/Commands.h"
#include "zarnctl/RuleWords.h"
#include "zarnctl/JobJson.h"
#include "zarnctl/RunCalendar.h"

namespace ZARN {
namespace Ctl {

namespace {

// "now", "YYYY-MM-DD HH:MM[:SS]" or "YYYY-MM-DDTHH:MM[:SS]" in local time.
bool parseFrom(const std::string& text, time_t now, time_t& instant) {
  if (text.empty() || text == "now") {
    instant = now;
    return true;
  }
  int year, month, day, hours, minutes, seconds = 0;
  char separator = 0, tail = 0;
  const int fields = std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d%c", &year, &month, &day, &separator,
                                 &hours, &minutes, &seconds, &tail);
  if ((fields != 6 && fields != 7) || (separator != ' ' && separator != 'T')) return false;
  if (month < 1 || month > 12 || day < 1 || day > 31 || hours > 23 || minutes > 59 || seconds > 59) return false;
  struct tm local = {};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hours;
  local.tm_min = minutes;
  local.tm_sec = seconds;
  local.tm_isdst = -1;
  instant = mktime(&local);
  return instant != static_cast<time_t>(-1) && local.tm_mday == day;
}

}  // namespace

ExitCode runCalendar(std::ostream& out, std::ostream& err, bool json, const RuleArguments& arguments, int count,
                     const std::string& from, time_t now) {
  Rule rule;
  std::string error;
  if (!ruleFromArguments(arguments, rule, error)) {
    err << "zarnctl: USAGE_ERROR: " << error << "\n";
    return kUsage;
  }
  if (count < 1 || count > 1000) {
    err << "zarnctl: USAGE_ERROR: --count " << count << ": must be 1 to 1000\n";
    return kUsage;
  }
  time_t start;
  if (!parseFrom(from, now, start)) {
    err << "zarnctl: USAGE_ERROR: --from " << from << ": not a local time (YYYY-MM-DD HH:MM[:SS] or now)\n";
    return kUsage;
  }
  const std::vector<time_t> times = nextRunTimes(rule, start, count);
  if (json) {
    json_object* object = json_object_new_object();
    json_object_object_add(object, "rule", json_object_new_string(ruleInWords(rule).c_str()));
    json_object_object_add(object, "properties", ruleJson(rule));
    json_object_object_add(object, "from", json_object_new_string(isoTimeText(start).c_str()));
    json_object* list = json_object_new_array();
    for (time_t t : times) {
      json_object* item = json_object_new_object();
      json_object_object_add(item, "local", json_object_new_string(isoTimeText(t).c_str()));
      json_object_object_add(item, "cim", json_object_new_string(cimTimestampText(t).c_str()));
      json_object_object_add(item, "left_seconds", json_object_new_int64(t - start));
      json_object_array_add(list, item);
    }
    json_object_object_add(object, "times", list);
    out << jsonText(object);
    return kDone;
  }
  out << "  Rule: " << ruleInWords(rule) << "\n";
  out << "  From: " << localTimeText(start) << "\n";
  if (times.empty()) out << "  Next: never\n";
  for (std::size_t i = 0; i < times.size(); ++i)
    out << (i == 0 ? "  Next: " : "        ") << localTimeText(times[i]) << " (in " << spanText(times[i] - start)
        << ")\n";
  return kDone;
}

}  // namespace Ctl
}  // namespace ZARN
