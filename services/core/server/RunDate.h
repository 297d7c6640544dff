// Which yearly run dates exist.
//
// A yearly job names a month and a day of the month. Some pairs never occur
// (30 February, 31 April); 29 February occurs only in leap years, so a job
// for it may wait years for its next run.
#ifndef ZARN_CORE_RUNDATE_H
#define ZARN_CORE_RUNDATE_H

#include <cimple/Types.h>

namespace cimple {

// How many years past the current one a yearly rule may have to wait for its
// date: the longest gap between two 29 Februaries (2096 to 2104, since 2100 is
// not a leap year).
const uint32 RUN_DATE_YEARS_AHEAD = 8;

// Whether the day `run_day` (1 to 31) of the month `run_month` (0 = January
// to 11 = December) occurs in some year. Values outside those ranges never do.
bool run_date_occurs(uint8 run_month, sint8 run_day);

}  // namespace cimple

#endif
