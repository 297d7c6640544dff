// The JSON form of jobs and rules (`--output json`). The keys are stable;
// zarnctl(1) documents them:
//
//   list: {"jobs": [JOB...], "count": N}
//   show: JOB with "error_description", "status" and "properties" added
//   JOB:  "id", "short_id", "state", "job_state", "next", "next_cim",
//         "left_seconds", "last", "last_cim", "result", "error_code",
//         "runs_left", "unlimited", "rule", "run_month", "run_day",
//         "run_day_of_week", "time_of_day", "object_path", "method"
//
// Times are ISO 8601 in the local time zone ("2024-05-20T08:00:00+02:00")
// beside their CIM text; what is unknown is null.
#ifndef ZARN_TOOLS_ZARNCTL_JOBJSON_H
#define ZARN_TOOLS_ZARNCTL_JOBJSON_H

#include <ctime>
#include <string>
#include <vector>

#include "zarnctl/Job.h"

struct json_object;

namespace ZARN {
namespace Ctl {

// One job; `full` adds what `show` shows beyond `list`.
json_object* jobJson(const Job& job, time_t now, bool full);

// The rule's CIM properties: "RunMonth", "RunDay", "RunDayOfWeek" (null when
// absent) and "RunStartInterval".
json_object* ruleJson(const Rule& rule);

// The object as text, pretty printed, with a final line break; frees it.
std::string jsonText(json_object* object);

}  // namespace Ctl
}  // namespace ZARN

#endif
