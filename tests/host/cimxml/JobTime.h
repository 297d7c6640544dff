// Times of day for the jobs that tests create through zarn-cimd, and the
// end of the processes their runs start.
#ifndef ZARN_TESTS_HOST_CIMXML_JOBTIME_H
#define ZARN_TESTS_HOST_CIMXML_JOBTIME_H

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>

namespace cimd_test {

// Whether process `pid` has ended (a zombie nobody reaped yet counts as
// ended), waiting up to `seconds` for it.
bool processEnds(pid_t pid, int seconds);

// The local time of day `ahead` seconds from now as the interval Create
// takes for RunStartInterval (past midnight it wraps into tomorrow, which is
// still `ahead` away).
std::string timeOfDayAhead(int ahead);

// Microseconds since the epoch of a CIM timestamp
// ("yyyymmddhhmmss.mmmmmm+ooo"); -1 when the text is none.
int64_t timestampMicroseconds(const std::string& text);

// Makes a job that falls due within seconds and returns its InstanceID (the
// empty text when a Create or Delete failed). `create` makes a job for the
// time of day given (as timeOfDayAhead writes it) and returns its InstanceID;
// `scheduledStart` tells the ScheduledStartTime the job got; `remove`
// deletes one and tells whether it did. The time of day is taken `lead`
// seconds ahead of the clock; a Create that took longer than that finds the
// time passed today and makes the job due tomorrow, so such a job is deleted
// and made again with twice the lead.
std::string createDueSoon(const std::function<std::string(const std::string&)>& create,
                          const std::function<std::string(const std::string&)>& scheduledStart,
                          const std::function<bool(const std::string&)>& remove, int lead = 2);

}  // namespace cimd_test

#endif
