#include "RunDate.h"

namespace cimple {

namespace {

// The longest each month can be: February as in a leap year.
const uint8 LONGEST_MONTH[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool run_date_occurs(uint8 run_month, sint8 run_day) {
  return run_month < 12 && run_day >= 1 && run_day <= LONGEST_MONTH[run_month];
}

}  // namespace cimple
