// When a scheduling rule next fires.
//
// A rule names a month, a day of the month, a weekday and a time of day, any
// of them left out; the calculation finds the first local wall-clock moment
// the rule names that is not before a given "now". It is the scheduler's own
// calculation, and a pure function of its inputs (logging aside), so a
// preview of a rule (zarnctl calendar) computes exactly what runs.
#ifndef ZARN_CORE_SCHEDULECALCULATION_H
#define ZARN_CORE_SCHEDULECALCULATION_H

#include <cimple/Datetime.h>
#include <cimple/Property.h>
#include <cimple/Types.h>

namespace cimple {

// The rule of a job, as its properties hold it.
struct Schedule_Rule {
  Property<uint8> run_month;          // 0 = January to 11 = December
  Property<sint8> run_day;            // 1 to 31
  Property<sint8> run_day_of_week;    // 1 = Sunday to 7 = Saturday; 0: no weekday rule
  Property<Datetime> run_start_interval;  // an interval: the time of day
};

// The first time not before `now` (a timestamp carrying the local UTC
// offset) that `rule` names, in `next`. False when there is none: the
// current time cannot be read, a yearly date never occurs within the years
// looked at, or no time follows within one period. Logs as the scheduler
// does, naming the job `job_id`: INFO with the time found, WARN for a yearly
// date that cannot be determined, ERROR when "now" cannot be read.
bool calculate_next_run_time(const Schedule_Rule& rule, const Datetime& now, const char* job_id,
                             Datetime& next);

}  // namespace cimple

#endif
