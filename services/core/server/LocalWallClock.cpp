#include "LocalWallClock.h"

namespace cimple {

namespace {

const sint64 USEC_PER_SEC = 1000000;
const sint64 SEC_PER_DAY = 86400;

// Floor division: wall-clock seconds before 1970 round towards the past.
sint64 floor_div(sint64 a, sint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// The offset to read the wall-clock second `wall` (seconds since the epoch as
// if the wall clock were UTC) with. Offsets change at most a few times a year,
// so the offsets a day before and a day after are the only candidates.
sint32 offset_for_wall(sint64 wall) {
  const sint32 before = local_offset_at(static_cast<time_t>(wall - SEC_PER_DAY));
  const sint32 after = local_offset_at(static_cast<time_t>(wall + SEC_PER_DAY));
  const sint64 at_before = wall - sint64(before) * 60;
  const sint64 at_after = wall - sint64(after) * 60;
  const bool before_valid = local_offset_at(static_cast<time_t>(at_before)) == before;
  const bool after_valid = local_offset_at(static_cast<time_t>(at_after)) == after;
  if (before_valid && after_valid) return at_before <= at_after ? before : after;
  if (before_valid) return before;
  if (after_valid) return after;
  return before;  // in the gap of a spring-forward change
}

}  // namespace

sint32 local_offset_at(time_t instant) {
  struct tm fields {};
  if (localtime_r(&instant, &fields) == nullptr) return 0;
  return static_cast<sint32>(fields.tm_gmtoff / 60);
}

Datetime local_wall_time(uint32 year, uint32 month, uint32 day, uint32 hours, uint32 minutes,
                         uint32 seconds, uint32 microseconds) {
  // Let the framework do the calendar carry, in a zone without changes.
  Datetime wall_as_utc;
  wall_as_utc.set_timestamp(year, month, day, hours, minutes, seconds, microseconds, 0);
  const sint64 wall_usec = static_cast<sint64>(wall_as_utc.usec());
  const sint64 wall = floor_div(wall_usec, USEC_PER_SEC);
  const uint32 usec = static_cast<uint32>(wall_usec - wall * USEC_PER_SEC);

  const sint64 instant = wall - sint64(offset_for_wall(wall)) * 60;
  const sint32 offset = local_offset_at(static_cast<time_t>(instant));
  const time_t shown = static_cast<time_t>(instant + sint64(offset) * 60);
  struct tm fields {};
  if (gmtime_r(&shown, &fields) == nullptr) return wall_as_utc;
  Datetime result;
  result.set_timestamp(static_cast<uint32>(fields.tm_year + 1900), static_cast<uint32>(fields.tm_mon + 1),
                       static_cast<uint32>(fields.tm_mday), static_cast<uint32>(fields.tm_hour),
                       static_cast<uint32>(fields.tm_min), static_cast<uint32>(fields.tm_sec), usec, offset);
  return result;
}

}  // namespace cimple
