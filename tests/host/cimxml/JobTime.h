// Times of day for the jobs that tests create through zarn-cimd, and the
// end of the processes their runs start.
#ifndef ZARN_TESTS_HOST_CIMXML_JOBTIME_H
#define ZARN_TESTS_HOST_CIMXML_JOBTIME_H

#include <sys/types.h>

#include <string>

namespace cimd_test {

// Whether process `pid` has ended (a zombie nobody reaped yet counts as
// ended), waiting up to `seconds` for it.
bool processEnds(pid_t pid, int seconds);

// The local time of day `ahead` seconds from now as the interval Create
// takes for RunStartInterval; waits past midnight rather than wrap into
// tomorrow.
std::string timeOfDayAhead(int ahead);

}  // namespace cimd_test

#endif
