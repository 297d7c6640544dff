/*
 * Holds a point in time or an interval as one count of microseconds and converts it to and from
 * the 25-character text and separate fields. For a point in time the count is UTC since 1970, with
 * the offset in minutes kept beside it. set and set_timestamp subtract the offset from the
 * wall-clock time; ascii and get_timestamp add it back before splitting. The interval flag decides
 * how ascii reads the count.
 */
#include "cimple/Datetime.h"

#include <cstdio>
#include <cstring>
#include <ctime>

namespace cimple {

namespace {

// Sums of 32-bit fields can exceed 64 bits: 4294967295 days alone are about 3.7e20 microseconds.
__extension__ typedef __int128 int128;

constexpr sint64 USEC_PER_SEC = 1000000;
constexpr sint64 USEC_PER_MIN = 60 * USEC_PER_SEC;
constexpr sint64 USEC_PER_DAY = 86400 * USEC_PER_SEC;
// The text has three digits for the offset and eight for the days of an interval, hence these two
// limits.
constexpr sint32 MAX_OFFSET = 999;
constexpr sint64 MAX_INTERVAL_DAYS = 99999999;
// The last microsecond of day 99999999.
constexpr sint64 MAX_INTERVAL = (MAX_INTERVAL_DAYS + 1) * USEC_PER_DAY - 1;

// Days between 1970-01-01 and the given date of the proleptic Gregorian
// calendar; month 1..12, any day (it simply counts on).
constexpr sint64 days_from_civil(sint64 y, unsigned m, unsigned d) {
  y -= m <= 2;
  const sint64 era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<sint64>(doe) - 719468;
}

// The inverse of days_from_civil, with the same March-based years. Month numbers 10 and 11 are
// January and February, which belong to the next calendar year.
void civil_from_days(sint64 z, sint64& y, unsigned& m, unsigned& d) {
  z += 719468;
  const sint64 era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  y = static_cast<sint64>(yoe) + era * 400 + (m <= 2);
}

bool leap(sint64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1 to 12, as it indexes the table; set checks the month before it calls this.
unsigned days_in_month(sint64 y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[m - 1];
}

// The wall-clock range the four-digit year of the text can show.
constexpr sint64 MIN_WALL = days_from_civil(0, 1, 1) * USEC_PER_DAY;
constexpr sint64 MAX_WALL = days_from_civil(10000, 1, 1) * USEC_PER_DAY - 1;

// Rounds down where plain division rounds toward zero. One microsecond before 1970 is thus day -1
// with a rest of 86399999999, not day 0 with a negative rest.
sint64 floor_div(sint64 a, sint64 b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

struct Fields {
  sint64 year;
  unsigned month, day, hours, minutes, seconds, microseconds;
};

// Expects wall-clock time, with the offset already added.
Fields split_wall(sint64 wall) {
  Fields f;
  sint64 days = floor_div(wall, USEC_PER_DAY);
  sint64 rest = wall - days * USEC_PER_DAY;
  civil_from_days(days, f.year, f.month, f.day);
  f.hours = static_cast<unsigned>(rest / (3600 * USEC_PER_SEC));
  f.minutes = static_cast<unsigned>(rest / USEC_PER_MIN % 60);
  f.seconds = static_cast<unsigned>(rest / USEC_PER_SEC % 60);
  f.microseconds = static_cast<unsigned>(rest % USEC_PER_SEC);
  return f;
}

// Reads n decimal digits; false when any is not a digit.
bool digits(const char* p, int n, unsigned& out) {
  out = 0;
  for (int i = 0; i < n; ++i) {
    if (p[i] < '0' || p[i] > '9') return false;
    out = out * 10 + static_cast<unsigned>(p[i] - '0');
  }
  return true;
}

sint32 clamp_offset(sint32 offset) {
  return offset > MAX_OFFSET ? MAX_OFFSET : offset < -MAX_OFFSET ? -MAX_OFFSET : offset;
}

}  // namespace

// The limit is applied before the cast, so a huge count cannot turn negative.
Datetime::Datetime(uint64 usec)
    : m_usec(usec > static_cast<uint64>(MAX_INTERVAL) ? MAX_INTERVAL : static_cast<sint64>(usec)),
      m_offset(0),
      m_interval(true) {}

// Text that set refuses leaves an interval of zero.
Datetime::Datetime(const char* text) { set(text); }

Datetime Datetime::now() {
  struct timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  struct tm local;
  sint32 offset = 0;
  // If the local time cannot be found, the offset stays 0; the count is UTC in either case.
  if (localtime_r(&ts.tv_sec, &local)) offset = static_cast<sint32>(local.tm_gmtoff / 60);
  Datetime t;
  t.m_interval = false;
  t.m_offset = clamp_offset(offset);
  t.m_usec = static_cast<sint64>(ts.tv_sec) * USEC_PER_SEC + ts.tv_nsec / 1000;
  return t;
}

void Datetime::clear() {
  m_usec = 0;
  m_offset = 0;
  m_interval = true;
}

// Clears first and stores only after all checks, so a refused text leaves an interval of zero, not
// the old value.
bool Datetime::set(const char* text) {
  clear();
  // The exact length makes the fixed positions read below valid.
  if (!text || std::strlen(text) != 25 || text[14] != '.') return false;

  unsigned a, b, c, d, e, us, tail;
  if (!digits(text + 15, 6, us) || !digits(text + 22, 3, tail)) return false;
  if (!digits(text + 8, 2, c) || !digits(text + 10, 2, d) || !digits(text + 12, 2, e)) return false;
  if (c > 23 || d > 59 || e > 59) return false;
  const sint64 time_of_day = ((static_cast<sint64>(c) * 60 + d) * 60 + e) * USEC_PER_SEC + us;

  // A colon in place of the sign marks an interval, which must end in 000.
  if (text[21] == ':') {
    if (!digits(text, 8, a) || tail != 0) return false;
    m_usec = static_cast<sint64>(a) * USEC_PER_DAY + time_of_day;
    return true;
  }
  if (text[21] != '+' && text[21] != '-') return false;
  // c held the hours until now and is reused for the day of the month; time_of_day has already
  // been computed from it.
  if (!digits(text, 4, a) || !digits(text + 4, 2, b) || !digits(text + 6, 2, c)) return false;
  if (b < 1 || b > 12 || c < 1 || c > days_in_month(a, b)) return false;

  const sint32 offset = text[21] == '-' ? -static_cast<sint32>(tail) : static_cast<sint32>(tail);
  const sint64 wall = days_from_civil(a, b, c) * USEC_PER_DAY + time_of_day;
  // For 12:00 with +060 the stored count is 11:00 UTC.
  m_usec = wall - static_cast<sint64>(offset) * USEC_PER_MIN;
  m_offset = offset;
  m_interval = false;
  return true;
}

// The plain form is the one set reads. An interval of 90061 seconds gives
// 00000001010101.000000:000.
std::string Datetime::ascii(bool pretty) const {
  char buf[64];
  if (m_interval) {
    uint32 days, hours, minutes, seconds, microseconds;
    get_interval(days, hours, minutes, seconds, microseconds);
    if (pretty) {
      std::snprintf(buf, sizeof buf, "%u days %02u:%02u:%02u.%06u", days, hours, minutes, seconds,
                    microseconds);
    } else {
      std::snprintf(buf, sizeof buf, "%08u%02u%02u%02u.%06u:000", days, hours, minutes, seconds,
                    microseconds);
    }
    return buf;
  }

  const Fields f = split_wall(m_usec + static_cast<sint64>(m_offset) * USEC_PER_MIN);
  const unsigned year = static_cast<unsigned>(f.year);
  const char sign = m_offset < 0 ? '-' : '+';
  // The sign is printed separately, so -5 shows as -005, or as -00:05 in the pretty form.
  const unsigned off = static_cast<unsigned>(m_offset < 0 ? -m_offset : m_offset);
  if (pretty) {
    std::snprintf(buf, sizeof buf, "%04u/%02u/%02u %02u:%02u:%02u.%06u %c%02u:%02u", year, f.month,
                  f.day, f.hours, f.minutes, f.seconds, f.microseconds, sign, off / 60, off % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%04u%02u%02u%02u%02u%02u.%06u%c%03u", year, f.month, f.day,
                  f.hours, f.minutes, f.seconds, f.microseconds, sign, off);
  }
  return buf;
}

void Datetime::get_timestamp(uint32& year, uint32& month, uint32& day, uint32& hours,
                             uint32& minutes, uint32& seconds, uint32& microseconds,
                             sint32& utc_offset) const {
  // An interval is read as time since 1970 in UTC.
  const sint32 offset = m_interval ? 0 : m_offset;
  const Fields f = split_wall(m_usec + static_cast<sint64>(offset) * USEC_PER_MIN);
  year = static_cast<uint32>(f.year);
  month = f.month;
  day = f.day;
  hours = f.hours;
  minutes = f.minutes;
  seconds = f.seconds;
  microseconds = f.microseconds;
  utc_offset = offset;
}

void Datetime::set_timestamp(uint32 year, uint32 month, uint32 day, uint32 hours, uint32 minutes,
                             uint32 seconds, uint32 microseconds, sint32 utc_offset) {
  // Months carry into years first (month 0 is December of the year before),
  // then everything below a month is a plain count added to the first day.
  const sint64 months = static_cast<sint64>(year) * 12 + static_cast<sint64>(month) - 1;
  // Year 2024 with month 0 gives 24287 months, so y is 2023 and m is 12.
  const sint64 y = floor_div(months, 12);
  const unsigned m = static_cast<unsigned>(months - y * 12) + 1;

  int128 wall = static_cast<int128>(days_from_civil(y, m, 1)) * USEC_PER_DAY;
  // Widened before the subtraction, so day 0 means the last day of the month before and does not
  // wrap.
  wall += (static_cast<int128>(day) - 1) * USEC_PER_DAY;
  wall += static_cast<int128>(hours) * 3600 * USEC_PER_SEC;
  wall += static_cast<int128>(minutes) * USEC_PER_MIN;
  wall += static_cast<int128>(seconds) * USEC_PER_SEC;
  wall += microseconds;
  // Limited while still in 128 bits; narrowing first could lose the high bits.
  if (wall < MIN_WALL) wall = MIN_WALL;
  if (wall > MAX_WALL) wall = MAX_WALL;

  // Must precede the next line, which uses the limited offset.
  m_offset = clamp_offset(utc_offset);
  m_usec = static_cast<sint64>(wall) - static_cast<sint64>(m_offset) * USEC_PER_MIN;
  m_interval = false;
}

void Datetime::get_interval(uint32& days, uint32& hours, uint32& minutes, uint32& seconds,
                            uint32& microseconds) const {
  // The flag is not tested: a point in time yields its UTC count since 1970, and one before 1970
  // yields zero.
  const sint64 u = m_usec < 0 ? 0 : m_usec > MAX_INTERVAL ? MAX_INTERVAL : m_usec;
  days = static_cast<uint32>(u / USEC_PER_DAY);
  const sint64 rest = u % USEC_PER_DAY;
  hours = static_cast<uint32>(rest / (3600 * USEC_PER_SEC));
  minutes = static_cast<uint32>(rest / USEC_PER_MIN % 60);
  seconds = static_cast<uint32>(rest / USEC_PER_SEC % 60);
  microseconds = static_cast<uint32>(rest % USEC_PER_SEC);
}

// Fields may exceed their usual range and carry upward: 25 hours become 1 day and 1 hour. A total
// beyond the limit is cut to it.
void Datetime::set_interval(uint32 days, uint32 hours, uint32 minutes, uint32 seconds,
                            uint32 microseconds) {
  int128 u = static_cast<int128>(days) * USEC_PER_DAY;
  u += static_cast<int128>(hours) * 3600 * USEC_PER_SEC;
  u += static_cast<int128>(minutes) * USEC_PER_MIN;
  u += static_cast<int128>(seconds) * USEC_PER_SEC;
  u += microseconds;
  m_usec = u > MAX_INTERVAL ? MAX_INTERVAL : static_cast<sint64>(u);
  m_offset = 0;
  m_interval = true;
}

}  // namespace cimple
