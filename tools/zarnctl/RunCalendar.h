// When a rule runs, computed by the scheduler's own calculation in the local
// time zone, so a preview shows exactly the times the scheduler will use.
#ifndef ZARN_TOOLS_ZARNCTL_RUNCALENDAR_H
#define ZARN_TOOLS_ZARNCTL_RUNCALENDAR_H

#include <ctime>
#include <vector>

#include "zarnctl/Rule.h"

namespace ZARN {
namespace Ctl {

// The next `count` run times of `rule` not before `from`: each one is
// computed from the second after the one before, as the scheduler computes
// a job's next time after each run. Fewer when the rule runs no more.
std::vector<time_t> nextRunTimes(const Rule& rule, time_t from, int count);

}  // namespace Ctl
}  // namespace ZARN

#endif
