#include "ScheduleCalculation.h"

#include <cstring>
#include <ctime>
#include <string>

#include <zarn/Logging.h>

#include "LocalWallClock.h"
#include "RunDate.h"

namespace cimple {

namespace {

// Parses the readable text of a timestamp the way the calculation reads
// dates; tm_wday is the weekday of the date.
bool parse_readable(const Datetime& value, struct tm& fields) {
  std::memset(&fields, 0, sizeof fields);
  const std::string text = value.ascii(true);
  return strptime(text.c_str(), "%Y/%m/%d %H:%M:%S", &fields) != nullptr;
}

}  // namespace

bool calculate_next_run_time(const Schedule_Rule& rule, const Datetime& now, const char* job_id,
                             Datetime& next) {
  uint32 year, month, day, hours, minutes, seconds, usec;
  sint32 offset;
  now.get_timestamp(year, month, day, hours, minutes, seconds, usec, offset);

  const bool month_given = !rule.run_month.null;
  const bool day_given = !rule.run_day.null;
  const bool weekday_given = !rule.run_day_of_week.null;
  const uint8 target = static_cast<uint8>(rule.run_month.value + 1);
  bool advanced = false;
  Datetime candidate;
  // A yearly rule tries one year after another until its date exists and has
  // not passed: most years have no 29 February, and a weekday rule may run
  // past the month's end.
  uint32 run_year = year;
  if (month_given && target < month) ++run_year;
  const uint32 last_year = year + RUN_DATE_YEARS_AHEAD;

  for (;;) {
    if (month_given) {
      year = run_year;
      month = target;
    }
    if (day_given) day = static_cast<uint32>(static_cast<sint32>(rule.run_day.value));

    struct tm fields;
    if (!parse_readable(now, fields)) {
      ZARN_LOG(ZARN::ZARN_LOG_ERROR, "Unable to determine time delta using strptime");
      return false;
    }

    if (weekday_given && rule.run_day_of_week.value != 0) {
      const sint32 wanted = static_cast<sint32>(rule.run_day_of_week.value) - 1;
      Datetime probe;
      probe.set_timestamp(year, month, day, hours, minutes, seconds, usec, offset);
      if (parse_readable(probe, fields)) {
        const sint32 weekday = fields.tm_wday;
        day += static_cast<uint32>(wanted - weekday);
        if (wanted < weekday) day += 7;
      }
    }

    if (!rule.run_start_interval.null && rule.run_start_interval.value.is_interval()) {
      uint32 days;
      rule.run_start_interval.value.get_interval(days, hours, minutes, seconds, usec);
    }

    candidate = local_wall_time(year, month, day, hours, minutes, seconds, usec);
    candidate.get_timestamp(year, month, day, hours, minutes, seconds, usec, offset);

    if (month_given) {
      if (month == target && candidate.usec() >= now.usec()) break;
      if (run_year >= last_year) {
        ZARN_LOG(ZARN::ZARN_LOG_WARN, "Unable to determine the scheduled time for job"
                                          << ZARN::logValue(job_id)
                                          << ". Please ensure correct time has been specified");
        return false;
      }
      // The next year starts again from the current time's fields: the day
      // and time of day of a rule without them are today's.
      now.get_timestamp(year, month, day, hours, minutes, seconds, usec, offset);
      ++run_year;
      continue;
    }

    if (candidate.usec() >= now.usec()) break;

    if (advanced) return false;
    advanced = true;
    if (day_given) {
      if (month == 12) {
        month = 1;
        ++year;
      } else {
        ++month;
      }
    } else if (weekday_given) {
      day += 7;
    } else {
      day += 1;
    }
  }

  ZARN_LOG(ZARN::ZARN_LOG_INFO,
           "Scheduled Time for job " << ZARN::logValue(job_id) << " is " << candidate.ascii(true));
  next = candidate;
  return true;
}

}  // namespace cimple
