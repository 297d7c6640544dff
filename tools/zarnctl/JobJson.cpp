#include "zarnctl/JobJson.h"

#include <json-c/json.h>

#include "zarnctl/RuleWords.h"

namespace ZARN {
namespace Ctl {

namespace {

json_object* text(const std::string& value) { return json_object_new_string_len(value.data(), static_cast<int>(value.size())); }

json_object* textOrNull(const std::string& value) { return value.empty() ? nullptr : text(value); }

json_object* integerOrNull(bool has, long long value) { return has ? json_object_new_int64(value) : nullptr; }

void add(json_object* object, const char* key, json_object* value) { json_object_object_add(object, key, value); }

}  // namespace

json_object* ruleJson(const Rule& rule) {
  json_object* object = json_object_new_object();
  add(object, "RunMonth", integerOrNull(rule.hasMonth, rule.month));
  add(object, "RunDay", integerOrNull(rule.hasDay, rule.day));
  add(object, "RunDayOfWeek", integerOrNull(rule.hasWeekday, rule.weekday));
  add(object, "RunStartInterval", text(cimInterval(rule.time)));
  return object;
}

json_object* jobJson(const Job& job, time_t now, bool full) {
  json_object* object = json_object_new_object();
  add(object, "id", text(job.instanceId));
  add(object, "short_id", text(job.shortId));
  add(object, "state", text(stateWord(job)));
  add(object, "job_state", integerOrNull(job.hasState, job.state));
  add(object, "next", job.hasNext ? text(isoTimeText(job.next)) : nullptr);
  add(object, "next_cim", textOrNull(job.instance.text("ScheduledStartTime")));
  add(object, "left_seconds", integerOrNull(job.hasNext, job.next > now ? job.next - now : 0));
  add(object, "last", job.hasLastStart ? text(isoTimeText(job.lastStart)) : nullptr);
  add(object, "last_cim", textOrNull(job.instance.text("StartTime")));
  add(object, "result", textOrNull(resultWord(job)));
  add(object, "error_code", integerOrNull(job.hasErrorCode, job.errorCode));
  add(object, "runs_left", integerOrNull(job.hasRunTimes, job.runTimes));
  add(object, "unlimited", json_object_new_boolean(job.hasRunTimes && job.runTimes == 0));
  add(object, "rule", text(ruleInWords(job.rule)));
  add(object, "run_month", integerOrNull(job.rule.hasMonth, job.rule.month));
  add(object, "run_day", integerOrNull(job.rule.hasDay, job.rule.day));
  add(object, "run_day_of_week", integerOrNull(job.rule.hasWeekday, job.rule.weekday));
  add(object, "time_of_day", text(timeOfDayText(job.rule.time)));
  add(object, "object_path", text(job.objectPath));
  add(object, "method", text(job.methodName));
  if (full) {
    add(object, "error_description", textOrNull(job.errorDescription));
    add(object, "status", textOrNull(job.status));
    json_object* properties = json_object_new_object();
    for (const CimClient::CimProperty& property : job.instance.properties) {
      json_object* value = nullptr;
      if (!property.null && property.array) {
        value = json_object_new_array();
        for (const std::string& item : property.values) json_object_array_add(value, text(item));
      } else if (!property.null) {
        value = text(property.value);
      }
      add(properties, property.name.c_str(), value);
    }
    add(object, "properties", properties);
  }
  return object;
}

std::string jsonText(json_object* object) {
  std::string out = json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY | JSON_C_TO_STRING_SPACED |
                                                               JSON_C_TO_STRING_NOSLASHESCAPE);
  json_object_put(object);
  return out + "\n";
}

}  // namespace Ctl
}  // namespace ZARN
