#include "zarnctl/Rule.h"

namespace ZARN {
namespace Ctl {

namespace {
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                               "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
}  // namespace

std::string weekdayName(int runDayOfWeek) {
  return runDayOfWeek >= 1 && runDayOfWeek <= 7 ? kWeekdays[runDayOfWeek - 1] : "";
}

std::string monthName(int runMonth) { return runMonth >= 0 && runMonth <= 11 ? kMonths[runMonth] : ""; }

}  // namespace Ctl
}  // namespace ZARN
