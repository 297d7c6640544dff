// Local wall-clock times as timestamps.
//
// Run times follow the local clock of the day they fall on, as cron and
// systemd timers do: a job for 08:00 runs at 08:00 before and after a change
// of daylight-saving time, and its timestamp carries that day's UTC offset.
// The time zone is the process's (TZ, as the C library reads it).
#ifndef ZARN_CORE_LOCALWALLCLOCK_H
#define ZARN_CORE_LOCALWALLCLOCK_H

#include <ctime>

#include <cimple/Datetime.h>

namespace cimple {

// The local UTC offset, in minutes, in force at `instant`.
sint32 local_offset_at(time_t instant);

// The timestamp of the local wall-clock time given by the fields. Fields
// beyond their range carry on as in Datetime::set_timestamp (31 April is
// 1 May). Two cases have no single answer:
//  - a time the clocks skip (spring forward, 02:30 when 02:00 jumps to 03:00)
//    is read with the offset in force before the change, so it lands as far
//    after the change as it lay after the skipped hour began (03:30);
//  - a time that occurs twice (fall back) means its first occurrence.
// The result carries the offset in force at the instant it names.
Datetime local_wall_time(uint32 year, uint32 month, uint32 day, uint32 hours, uint32 minutes,
                         uint32 seconds, uint32 microseconds);

}  // namespace cimple

#endif
