#include "zarnctl/RunCalendar.h"

#include <cimple/Datetime.h>

#include "ScheduleCalculation.h"

namespace ZARN {
namespace Ctl {

namespace {

// The instant as a timestamp carrying the local offset in force then.
cimple::Datetime localTimestamp(time_t instant) {
  struct tm fields;
  localtime_r(&instant, &fields);
  cimple::Datetime value;
  value.set_timestamp(static_cast<cimple::uint32>(fields.tm_year + 1900),
                      static_cast<cimple::uint32>(fields.tm_mon + 1), static_cast<cimple::uint32>(fields.tm_mday),
                      static_cast<cimple::uint32>(fields.tm_hour), static_cast<cimple::uint32>(fields.tm_min),
                      static_cast<cimple::uint32>(fields.tm_sec), 0,
                      static_cast<cimple::sint32>(fields.tm_gmtoff / 60));
  return value;
}

}  // namespace

std::vector<time_t> nextRunTimes(const Rule& rule, time_t from, int count) {
  cimple::Schedule_Rule schedule;
  if (rule.hasMonth) schedule.run_month.set(static_cast<cimple::uint8>(rule.month));
  if (rule.hasDay) schedule.run_day.set(static_cast<cimple::sint8>(rule.day));
  if (rule.hasWeekday) schedule.run_day_of_week.set(static_cast<cimple::sint8>(rule.weekday));
  // A job created without a time of day is stored with the zero interval.
  cimple::Datetime interval;
  interval.set_interval(0, static_cast<cimple::uint32>(rule.time.hours), static_cast<cimple::uint32>(rule.time.minutes),
                        static_cast<cimple::uint32>(rule.time.seconds), 0);
  schedule.run_start_interval.set(interval);

  std::vector<time_t> times;
  time_t now = from;
  while (static_cast<int>(times.size()) < count) {
    cimple::Datetime next;
    if (!cimple::calculate_next_run_time(schedule, localTimestamp(now), "(calendar)", next)) break;
    time_t instant;
    if (!parseCimTimestamp(next.ascii(false), instant) || (!times.empty() && instant <= times.back())) break;
    times.push_back(instant);
    now = instant + 1;
  }
  return times;
}

}  // namespace Ctl
}  // namespace ZARN
