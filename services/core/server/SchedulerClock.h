// The time the scheduler computes and checks run times against.
//
// It is the system clock (cimple::Datetime::now()) unless a test or a
// benchmark replaces it, so that a schedule can be computed for a fixed
// moment in any time zone. Every reading of "now" in the schedule
// calculation and in the scheduler's checks goes through scheduler_now().
#ifndef ZARN_CORE_SCHEDULERCLOCK_H
#define ZARN_CORE_SCHEDULERCLOCK_H

#include <cimple/Datetime.h>

namespace cimple {

// A source of the current time: a timestamp carrying the local UTC offset.
typedef Datetime (*Scheduler_Clock)();

// The current time from the installed source.
Datetime scheduler_now();

// Installs `clock` as the source (null restores the system clock) and
// returns the source it replaces. Safe to call while the scheduler runs.
Scheduler_Clock set_scheduler_clock(Scheduler_Clock clock);

// Whether the source is the system clock (no replacement installed).
bool scheduler_clock_is_system();

}  // namespace cimple

#endif
