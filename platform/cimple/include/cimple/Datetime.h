// CIM datetime values: a point in time or a length of time.
#ifndef CIMPLE_DATETIME_H
#define CIMPLE_DATETIME_H

#include <string>

#include "cimple/Types.h"

namespace cimple {

// A timestamp is held as microseconds since 1970-01-01 00:00 UTC together
// with the UTC offset (signed minutes) its wall-clock fields are shown in; an
// interval is a count of microseconds. The text form is the 25-character CIM
// datetime:
//   timestamp  yyyymmddhhmmss.mmmmmmsUUU  (wall clock, sign, offset minutes)
//   interval   ddddddddhhmmss.mmmmmm:000
// A default-made or cleared value is the zero interval.
//
// Values beyond what the text can show are clamped: timestamps to the years
// 0000 to 9999 and offsets to -999..999 minutes, intervals to 99999999 days
// 23:59:59.999999.
class Datetime {
 public:
  Datetime() = default;
  // An interval of that many microseconds.
  explicit Datetime(uint64 usec);
  // Parses the CIM text; an invalid text gives a cleared value.
  explicit Datetime(const char* text);

  // The current time, carrying the local UTC offset of this instant.
  static Datetime now();

  // Parses the CIM text. On an invalid text (or null) the value is cleared
  // and false returned.
  bool set(const char* text);

  // pretty false: the 25-character CIM text. pretty true: readable text that
  // starts "YYYY/MM/DD HH:MM:SS" in the value's own offset, then
  // ".uuuuuu +HH:MM" (timestamp); "D days HH:MM:SS.uuuuuu" (interval).
  std::string ascii(bool pretty = false) const;

  // Microseconds since the epoch (timestamp) or the interval's length.
  uint64 usec() const { return static_cast<uint64>(m_usec); }
  bool is_interval() const { return m_interval; }
  bool is_timestamp() const { return !m_interval; }
  // UTC offset in minutes; 0 for an interval.
  sint32 offset() const { return m_offset; }
  void clear();

  // The wall-clock fields in the value's offset. An interval reads as a
  // timestamp of that many microseconds after the epoch, offset 0.
  void get_timestamp(uint32& year, uint32& month, uint32& day, uint32& hours, uint32& minutes,
                     uint32& seconds, uint32& microseconds, sint32& utc_offset) const;
  // Makes a timestamp from wall-clock fields in the given offset. Fields
  // beyond their range carry on: day 32 of January is 1 February, hour 24 is
  // the next day, month 13 is January of the next year; day 0 is the last day
  // of the month before.
  void set_timestamp(uint32 year, uint32 month, uint32 day, uint32 hours, uint32 minutes,
                     uint32 seconds, uint32 microseconds, sint32 utc_offset);

  // The parts of an interval. A timestamp reads as the interval of its
  // microseconds since the epoch.
  void get_interval(uint32& days, uint32& hours, uint32& minutes, uint32& seconds,
                    uint32& microseconds) const;
  // Makes an interval; parts beyond their range carry into the larger ones.
  void set_interval(uint32 days, uint32 hours, uint32 minutes, uint32 seconds, uint32 microseconds);

  bool equal(const Datetime& x) const {
    return m_usec == x.m_usec && m_offset == x.m_offset && m_interval == x.m_interval;
  }

 private:
  sint64 m_usec = 0;
  sint32 m_offset = 0;
  bool m_interval = true;
};

inline bool operator==(const Datetime& a, const Datetime& b) { return a.equal(b); }
inline bool operator!=(const Datetime& a, const Datetime& b) { return !a.equal(b); }

}  // namespace cimple

#endif  // CIMPLE_DATETIME_H
