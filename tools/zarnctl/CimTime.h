// CIM datetimes as zarnctl reads and shows them: a timestamp
// ("20240520080000.000000+120") as an instant, an interval
// ("00000000080000.000000:000") as a time of day, and instants in the
// local time zone, as text for people and in ISO 8601 for programs.
#ifndef ZARN_TOOLS_ZARNCTL_CIMTIME_H
#define ZARN_TOOLS_ZARNCTL_CIMTIME_H

#include <ctime>
#include <string>

namespace ZARN {
namespace Ctl {

// The instant of a CIM timestamp, in seconds since the epoch. False for an
// interval or text that is not a CIM datetime.
bool parseCimTimestamp(const std::string& text, time_t& instant);

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
};

// The hours, minutes and seconds of a CIM interval (its days are not part of
// a time of day). False for a timestamp or text that is not a CIM datetime.
bool parseCimInterval(const std::string& text, TimeOfDay& time);

// The CIM interval of a time of day: "00000000HHMMSS.000000:000".
std::string cimInterval(const TimeOfDay& time);

// "HH:MM", or "HH:MM:SS" when the seconds are not 0.
std::string timeOfDayText(const TimeOfDay& time);

// "Mon 2024-05-20 08:00:00 CEST": the instant in the local time zone.
std::string localTimeText(time_t instant);

// "2024-05-20T08:00:00+02:00": the same in ISO 8601, with the local offset.
std::string isoTimeText(time_t instant);

// The CIM timestamp of the instant in the local time zone:
// "20240520080000.000000+120".
std::string cimTimestampText(time_t instant);

// A span of seconds as systemctl words it: "5s", "12min 5s", "4h 12min",
// "2 days 3h". Negative spans count as 0.
std::string spanText(long long seconds);

}  // namespace Ctl
}  // namespace ZARN

#endif
