// A rule in words, as `zarnctl list` and `show` print it:
//
//   nothing given            "daily 12:00"
//   weekday                  "Mon 05:00"
//   weekday 0                "weekly 05:00" (on the weekday it was computed)
//   day                      "15th of the month 08:00"
//   day 1, 8, 15, 22 and weekday  "1st Mon of the month 08:00" ("2nd", "3rd", "4th")
//   other day and weekday    "Mon from the 10th of the month 08:00"
//   month and day            "Dec 25 00:00"
//   month, day and weekday   "1st Mon of Dec 08:00", "Mon from Dec 10 08:00"
//   month only (only from an old store)  "Feb, today's day 08:00"
//
// Values the calculation gives no meaning (a day of 0 or below, a month above
// 11, a weekday beyond 7) are shown as their numbers.
#ifndef ZARN_TOOLS_ZARNCTL_RULEWORDS_H
#define ZARN_TOOLS_ZARNCTL_RULEWORDS_H

#include <string>

#include "zarnctl/Rule.h"

namespace ZARN {
namespace Ctl {

std::string ruleInWords(const Rule& rule);

}  // namespace Ctl
}  // namespace ZARN

#endif
