// A CIM datetime as the broker side keeps it: a point in time (microseconds
// since the epoch, UTC, plus the UTC offset it was written with) or an
// interval (a length in microseconds). Converts to and from the 25-character
// CIM text:
//   timestamp  yyyymmddhhmmss.mmmmmmsUUU   (s is '+' or '-', UUU minutes)
//   interval   ddddddddhhmmss.mmmmmm:000
#ifndef ZARN_HOST_CIMDATETIME_H
#define ZARN_HOST_CIMDATETIME_H

#include <cstdint>
#include <string>

namespace ZARN {
namespace Host {

class CimDateTime {
 public:
  // The timestamp 1970-01-01 00:00:00 UTC.
  CimDateTime() = default;

  static CimDateTime interval(std::uint64_t microseconds);
  // utcOffsetMinutes only changes how the time is written, not which time it is.
  static CimDateTime timestamp(std::int64_t microsecondsSinceEpoch, int utcOffsetMinutes = 0);
  static CimDateTime now();

  // Parses the 25-character text; false (and *out untouched) on any other
  // length, a misplaced character or a field out of range.
  static bool parse(const std::string& text, CimDateTime* out);

  std::string toString() const;

  bool isInterval() const { return m_interval; }
  // Since the epoch (UTC) for a timestamp, the length for an interval.
  std::int64_t microseconds() const { return m_usec; }
  int utcOffsetMinutes() const { return m_offset; }

  bool operator==(const CimDateTime& other) const {
    return m_interval == other.m_interval && m_usec == other.m_usec && m_offset == other.m_offset;
  }
  bool operator!=(const CimDateTime& other) const { return !(*this == other); }

 private:
  CimDateTime(bool interval, std::int64_t usec, int offset)
      : m_interval(interval), m_usec(usec), m_offset(offset) {}

  bool m_interval = false;
  std::int64_t m_usec = 0;
  int m_offset = 0;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_CIMDATETIME_H
