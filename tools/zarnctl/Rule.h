// A job's scheduling rule as the CIM properties hold it: RunMonth (0 =
// January), RunDay, RunDayOfWeek (1 = Sunday, 0 = no weekday rule) and the
// time of day of RunStartInterval, each of them possibly absent.
#ifndef ZARN_TOOLS_ZARNCTL_RULE_H
#define ZARN_TOOLS_ZARNCTL_RULE_H

#include <string>

#include "zarnctl/CimTime.h"

namespace ZARN {
namespace Ctl {

struct Rule {
  bool hasMonth = false;
  int month = 0;  // RunMonth: 0 = January to 11 = December
  bool hasDay = false;
  int day = 0;  // RunDay: 1 to 31
  bool hasWeekday = false;
  int weekday = 0;  // RunDayOfWeek: 1 = Sunday to 7 = Saturday, 0: the weekday of the day it is computed
  bool hasTime = false;
  TimeOfDay time;  // RunStartInterval; the host stores 00:00 when it is absent
};

// "Mon", "Sun", ... for RunDayOfWeek 1 to 7; empty otherwise.
std::string weekdayName(int runDayOfWeek);
// "Jan" to "Dec" for RunMonth 0 to 11; empty otherwise.
std::string monthName(int runMonth);

}  // namespace Ctl
}  // namespace ZARN

#endif
