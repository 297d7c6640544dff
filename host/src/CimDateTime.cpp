/*
 * Converts between the 25-character CIM datetime text and a signed count of microseconds. An
 * interval stores its length, while a timestamp stores UTC microseconds since 1970 together with
 * the offset it was written in. parse() subtracts that offset from the written local time, and
 * toString() adds it back before splitting the value into fields. The two calendar helpers are
 * inverses and share the day shift 719468, so they must be changed together.
 */
#include "zarn/host/CimDateTime.h"

#include <sys/time.h>

#include <cstdio>

namespace ZARN {
namespace Host {

namespace {

constexpr std::int64_t kUsecPerSecond = 1000000;
constexpr std::int64_t kUsecPerMinute = 60 * kUsecPerSecond;
constexpr std::int64_t kUsecPerDay = 86400 * kUsecPerSecond;
constexpr std::int64_t kMaxIntervalDays = 99999999;

// Civil calendar <-> days since 1970-01-01 (proleptic Gregorian), without
// the C library's time-zone state so that it is exact and thread-safe.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the very end of a year.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  // Day of the March-based year: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 = 306, and 29
  // February gives 337 + 28 = 365.
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 the era is 4, yoe 369 and doe 135080, so 4 * 146097 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, std::int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  // Biasing negative values before the division makes it round down, which keeps doe within 0 to
  // 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days counted so far, so that dividing by 365 doesn't run
  // into the next year on the last day of a leap year.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<std::int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool isLeap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month indexes the table directly, so callers must have checked that m is 1 to 12.
unsigned daysInMonth(std::int64_t y, unsigned m) {
  static const unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && isLeap(y) ? 29 : kDays[m - 1];
}

// Reads count decimal digits at text[pos]; false if any is not a digit.
bool digits(const std::string& text, std::size_t pos, std::size_t count, std::int64_t* value) {
  // There is no bounds check here: the caller must ensure that the range lies inside text. At most
  // eight digits are asked for, so v cannot overflow. The output is written only on success.
  std::int64_t v = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
  }
  *value = v;
  return true;
}

// Floor division, so that times before the epoch split into fields correctly.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  // C++ division truncates toward zero: -1 / 86400000000 is 0, but the moment just before the
  // epoch belongs to day -1.
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

}  // namespace

CimDateTime CimDateTime::interval(std::uint64_t microseconds) {
  return CimDateTime(true, static_cast<std::int64_t>(microseconds), 0);
}

CimDateTime CimDateTime::timestamp(std::int64_t microsecondsSinceEpoch, int utcOffsetMinutes) {
  return CimDateTime(false, microsecondsSinceEpoch, utcOffsetMinutes);
}

CimDateTime CimDateTime::now() {
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  return timestamp(static_cast<std::int64_t>(tv.tv_sec) * kUsecPerSecond + tv.tv_usec, 0);
}

bool CimDateTime::parse(const std::string& text, CimDateTime* out) {
  // The fixed length makes every later index valid. Positions 0-7 hold the date or day count, 8-13
  // the time, 15-20 the microseconds, 21 the sign and 22-24 the offset. Fields must be plain
  // digits, so wildcard asterisks are refused. A false return leaves *out unchanged.
  if (text.size() != 25 || text[14] != '.') return false;
  std::int64_t hh, mi, ss, us;
  if (!digits(text, 8, 2, &hh) || !digits(text, 10, 2, &mi) || !digits(text, 12, 2, &ss) ||
      !digits(text, 15, 6, &us)) {
    return false;
  }
  if (hh > 23 || mi > 59 || ss > 59) return false;
  const std::int64_t timeOfDay = ((hh * 60 + mi) * 60 + ss) * kUsecPerSecond + us;

  const char sign = text[21];
  std::int64_t offset;
  if (!digits(text, 22, 3, &offset)) return false;

  // A colon marks an interval, whose offset must be 000. The largest day count, 99999999, still
  // fits in 64 bits once converted to microseconds.
  if (sign == ':') {
    std::int64_t days;
    if (offset != 0 || !digits(text, 0, 8, &days)) return false;
    *out = CimDateTime(true, days * kUsecPerDay + timeOfDay, 0);
    return true;
  }
  if (sign != '+' && sign != '-') return false;
  std::int64_t year, month, day;
  if (!digits(text, 0, 4, &year) || !digits(text, 4, 2, &month) || !digits(text, 6, 2, &day)) {
    return false;
  }
  // The month is tested first because daysInMonth() uses it as an index.
  if (month < 1 || month > 12 || day < 1 ||
      day > daysInMonth(year, static_cast<unsigned>(month))) {
    return false;
  }
  // For "19700101000000.000000-300" the local count is 0 and the stored UTC value is 300 minutes,
  // or 18000000000 microseconds.
  const int offsetMinutes = static_cast<int>(sign == '-' ? -offset : offset);
  // The fields are local time at the given offset east of UTC.
  const std::int64_t local =
      daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) * kUsecPerDay +
      timeOfDay;
  *out = CimDateTime(false, local - offsetMinutes * kUsecPerMinute, offsetMinutes);
  return true;
}

std::string CimDateTime::toString() const {
  char buf[64];
  if (m_interval) {
    // Negative lengths print as zero, and day counts are capped to fit the eight-digit field. The
    // cap leaves the time part as it was.
    std::int64_t usec = m_usec < 0 ? 0 : m_usec;
    std::int64_t days = usec / kUsecPerDay;
    if (days > kMaxIntervalDays) days = kMaxIntervalDays;
    const std::int64_t rest = usec % kUsecPerDay;
    const std::int64_t secs = rest / kUsecPerSecond;
    std::snprintf(buf, sizeof buf, "%08lld%02lld%02lld%02lld.%06lld:000",
                  static_cast<long long>(days), static_cast<long long>(secs / 3600),
                  static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60),
                  static_cast<long long>(rest % kUsecPerSecond));
    return buf;
  }
  const std::int64_t local = m_usec + m_offset * kUsecPerMinute;
  // With m_usec -1 and offset 0 the day number is -1 and rest is 86399999999, which prints as
  // 23:59:59.999999 on 31 December 1969.
  const std::int64_t dayNumber = floorDiv(local, kUsecPerDay);
  const std::int64_t rest = local - dayNumber * kUsecPerDay;
  std::int64_t year;
  unsigned month, day;
  civilFromDays(dayNumber, &year, &month, &day);
  const std::int64_t secs = rest / kUsecPerSecond;
  const int absOffset = m_offset < 0 ? -m_offset : m_offset;
  std::snprintf(buf, sizeof buf, "%04lld%02u%02u%02lld%02lld%02lld.%06lld%c%03d",
                static_cast<long long>(year), month, day, static_cast<long long>(secs / 3600),
                static_cast<long long>(secs / 60 % 60), static_cast<long long>(secs % 60),
                static_cast<long long>(rest % kUsecPerSecond), m_offset < 0 ? '-' : '+',
                absOffset % 1000);
  return buf;
}

}  // namespace Host
}  // namespace ZARN
