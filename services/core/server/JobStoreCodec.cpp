/*
 * Converts scheduled jobs to the JSON text of the job store and back, using json-c. Encoding works
 * per job, and join_job_list sets finished job texts into the surrounding object without parsing
 * them again. Decoding parses the whole text first and, if that fails, falls back to salvage,
 * which reads the array object by object. Damage does not discard what was read: the result
 * carries the jobs found, the number of elements seen and a description of each problem.
 */
#include "JobStoreCodec.h"

#include <json-c/json.h>

#include <cstring>

namespace cimple {

namespace {

const char LIST[] = "jobList";

// Owns one json-c reference.
class Json_Ref {
 public:
  explicit Json_Ref(json_object* object = nullptr) : m_object(object) {}
  // json_object_put accepts null, so an empty holder needs no check here.
  ~Json_Ref() { json_object_put(m_object); }
  Json_Ref(const Json_Ref&) = delete;
  Json_Ref& operator=(const Json_Ref&) = delete;
  json_object* get() const { return m_object; }
  json_object* release() {
    json_object* object = m_object;
    m_object = nullptr;
    return object;
  }

 private:
  json_object* m_object;
};

class Tokener {
 public:
  Tokener() : m_tokener(json_tokener_new()) {}
  ~Tokener() { json_tokener_free(m_tokener); }
  Tokener(const Tokener&) = delete;
  Tokener& operator=(const Tokener&) = delete;
  json_tokener* get() const { return m_tokener; }

 private:
  json_tokener* m_tokener;
};

// A null property is left out of the object altogether, so reading finds no member and leaves the
// property alone. The length is passed explicitly, which keeps a NUL byte inside the value. The
// new JSON string then belongs to the job object.
void add_string(json_object* job, const char* name, const Property<String>& value) {
  if (value.null) return;
  json_object_object_add(job, name, json_object_new_string_len(value.value.c_str(), static_cast<int>(value.value.size())));
}

void add_datetime(json_object* job, const char* name, const Property<Datetime>& value) {
  if (value.null) return;
  const std::string text = value.value.ascii(false);
  json_object_object_add(job, name, json_object_new_string_len(text.data(), static_cast<int>(text.size())));
}

template <class T>
void add_integer(json_object* job, const char* name, const Property<T>& value) {
  if (value.null) return;
  // A uint32 above INT32_MAX is written as a negative number: 4294967295 becomes -1. The casts in
  // read_integer turn it back into 4294967295, so the two functions must change together.
  json_object_object_add(job, name, json_object_new_int(static_cast<int32_t>(value.value)));
}

// Prints no blanks, matching the fixed text in join_job_list, and leaves the slashes in object
// paths unescaped.
const int TEXT_FLAGS = JSON_C_TO_STRING_PLAIN | JSON_C_TO_STRING_NOSLASHESCAPE;

// The states kept across a restart; any other loads as waiting.
bool stored_state(uint16 state) { return state == 5 || (state >= 7 && state <= 10); }

// Returns a new reference that the caller must release. The state comes as a parameter and
// job.JobState is not looked at, so a job can be stored under another state than the one it shows.
json_object* job_object(const ZARN_ScheduledJob& job, uint16 state) {
  json_object* object = json_object_new_object();
  add_string(object, "InstanceID", job.InstanceID);
  add_string(object, "ObjectPath", job.ObjectPath);
  add_string(object, "MethodName", job.MethodName);
  add_datetime(object, "TimeSubmitted", job.TimeSubmitted);
  add_datetime(object, "ScheduledStartTime", job.ScheduledStartTime);
  add_datetime(object, "RunStartInterval", job.RunStartInterval);
  add_integer(object, "JobRunTimes", job.JobRunTimes);
  add_integer(object, "RunDay", job.RunDay);
  add_integer(object, "RunDayOfWeek", job.RunDayOfWeek);
  add_integer(object, "RunMonth", job.RunMonth);
  add_string(object, "JobStatus", job.JobStatus);
  add_datetime(object, "TimeOfLastStateChange", job.TimeOfLastStateChange);
  add_string(object, "Owner", job.Owner);
  // A state outside the kept ones is not written at all; decode_job then supplies 2.
  if (stored_state(state)) json_object_object_add(object, "JobState", json_object_new_int(state));
  add_datetime(object, "StartTime", job.StartTime);
  add_datetime(object, "ElapsedTime", job.ElapsedTime);
  add_integer(object, "ErrorCode", job.ErrorCode);
  add_string(object, "ErrorDescription", job.ErrorDescription);
  add_datetime(object, "TimeBeforeRemoval", job.TimeBeforeRemoval);
  return object;
}

// Returns a borrowed pointer, valid while the parent object lives. A missing member and one of the
// wrong type both give null, so a badly typed value is treated as absent and does not spoil the
// rest of the job.
json_object* member(json_object* object, const char* name, json_type type) {
  json_object* value = nullptr;
  if (!json_object_object_get_ex(object, name, &value)) return nullptr;
  return json_object_is_type(value, type) ? value : nullptr;
}

void read_string(json_object* object, const char* name, Property<String>& out) {
  if (json_object* value = member(object, name, json_type_string))
    out.set(String(json_object_get_string(value), static_cast<size_t>(json_object_get_string_len(value))));
}

void read_datetime(json_object* object, const char* name, Property<Datetime>& out) {
  if (json_object* value = member(object, name, json_type_string)) {
    Datetime parsed;
    // Text that Datetime does not accept leaves the property as it was.
    if (parsed.set(json_object_get_string(value))) out.set(parsed);
  }
}

template <class T>
void read_integer(json_object* object, const char* name, Property<T>& out) {
  // json-c keeps numbers with a fraction or an exponent as doubles.
  if (json_object* value = member(object, name, json_type_int))
    out.set(static_cast<T>(static_cast<uint64_t>(json_object_get_int64(value))));
}

ZARN_ScheduledJob* decode_job(json_object* object) {
  ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(false);
  if (job == nullptr) return nullptr;
  // Set first as the fallback; the stored state below replaces it only if it is one of the kept
  // ones. A text with JobState 3 loads as 2, one with 7 stays 7.
  job->JobState.set(2);
  read_string(object, "InstanceID", job->InstanceID);
  read_string(object, "ObjectPath", job->ObjectPath);
  read_string(object, "MethodName", job->MethodName);
  read_datetime(object, "TimeSubmitted", job->TimeSubmitted);
  read_datetime(object, "ScheduledStartTime", job->ScheduledStartTime);
  read_datetime(object, "RunStartInterval", job->RunStartInterval);
  read_integer(object, "JobRunTimes", job->JobRunTimes);
  read_integer(object, "RunDay", job->RunDay);
  read_integer(object, "RunDayOfWeek", job->RunDayOfWeek);
  read_integer(object, "RunMonth", job->RunMonth);
  read_string(object, "JobStatus", job->JobStatus);
  read_datetime(object, "TimeOfLastStateChange", job->TimeOfLastStateChange);
  read_string(object, "Owner", job->Owner);
  Property<uint16> state;
  read_integer(object, "JobState", state);
  if (!state.null && stored_state(state.value)) job->JobState.set(state.value);
  read_datetime(object, "StartTime", job->StartTime);
  read_datetime(object, "ElapsedTime", job->ElapsedTime);
  read_integer(object, "ErrorCode", job->ErrorCode);
  read_string(object, "ErrorDescription", job->ErrorDescription);
  read_datetime(object, "TimeBeforeRemoval", job->TimeBeforeRemoval);
  // A text without a usable JobRunTimes loads as a job that runs once.
  if (job->JobRunTimes.null) job->JobRunTimes.set(1);
  return job;
}

void damaged(Decoded_Job_List& result, const std::string& problem) {
  result.intact = false;
  // Several problems can come together in one decoding; they are joined with "; " in the order
  // found.
  if (!result.problem.empty()) result.problem += "; ";
  result.problem += problem;
}

// Appends the job read from `object`, or notes that memory ran out.
void append(Decoded_Job_List& result, json_object* object) {
  if (ZARN_ScheduledJob* job = decode_job(object))
    result.jobs.push_back(job);
  else
    damaged(result, "out of memory while reading a job");
}

// True for an empty range as well. A NUL byte counts as blank, because strchr also finds the
// terminator of its string.
bool only_blanks(const char* text, size_t size) {
  for (size_t i = 0; i < size; ++i)
    if (std::strchr(" \t\r\n", text[i]) == nullptr) return false;
  return true;
}

// A text that does not parse as a whole (cut short, edited by hand): read the
// job objects of the array one by one up to the first that does not parse.
void salvage(const std::string& text, Decoded_Job_List& result) {
  const size_t key = text.find("\"jobList\"");
  if (key == std::string::npos) return;
  size_t at = text.find('[', key);
  if (at == std::string::npos) return;
  ++at;
  while (at < text.size()) {
    const char c = text[at];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ',') {
      ++at;
      continue;
    }
    // The closing bracket ends the scan here, as does anything else that does not start an object.
    if (c != '{') return;
    Tokener tokener;
    // A fresh tokener for each element, so no parser state carries over. The cast to int holds
    // because decode_job_list refuses longer texts before it calls this.
    Json_Ref element(json_tokener_parse_ex(tokener.get(), text.data() + at, static_cast<int>(text.size() - at)));
    // An object cut off by the end of the text gives null with the tokener still waiting for more.
    // From {"jobList":[{"InstanceID":"a"},{"Inst the first job is kept and the scan stops at the
    // second.
    if (element.get() == nullptr || json_tokener_get_error(tokener.get()) != json_tokener_success) return;
    // Counts only objects that parsed, since the length of a broken array is unknown.
    ++result.listed;
    append(result, element.get());
    // The parse end is relative to where this element began, so adding it moves to the first byte
    // after the closing brace.
    at += json_tokener_get_parse_end(tokener.get());
  }
}

}  // namespace

std::string encode_job(const ZARN_ScheduledJob& job) {
  // A null state counts as 2, which is not among the kept states and so does not appear in the
  // text.
  return encode_job(job, job.JobState.null ? 2 : job.JobState.value);
}

std::string encode_job(const ZARN_ScheduledJob& job, uint16 state) {
  Json_Ref object(job_object(job, state));
  size_t size = 0;
  const char* text = json_object_to_json_string_length(object.get(), TEXT_FLAGS, &size);
  // Copies the text, because json-c's buffer belongs to the object that is released on return.
  return std::string(text, size);
}

// Each pointer must be non-null and lead to one complete JSON object; nothing here checks that.
std::string join_job_list(const std::vector<const std::string*>& jobs) {
  // What json-c prints for {"jobList":[...]} without blanks.
  static const char HEAD[] = "{\"jobList\":[";
  static const char TAIL[] = "]}";
  // Slightly more than needed: one byte per job covers the commas, and both sizeof values include
  // a terminator. Two jobs of 5 bytes reserve 28 and use 25.
  size_t size = sizeof HEAD + sizeof TAIL + jobs.size();
  for (const std::string* job : jobs) size += job->size();
  std::string text;
  text.reserve(size);
  text += HEAD;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (i != 0) text += ',';
    text += *jobs[i];
  }
  text += TAIL;
  return text;
}

std::string encode_job_list(const std::vector<ZARN_ScheduledJob*>& jobs) {
  std::vector<std::string> texts;
  texts.reserve(jobs.size());
  for (const ZARN_ScheduledJob* job : jobs) texts.push_back(encode_job(*job));
  // Pointers are taken only once texts is complete; growing it later could move the strings and
  // leave them dangling.
  std::vector<const std::string*> parts;
  parts.reserve(texts.size());
  for (const std::string& text : texts) parts.push_back(&text);
  return join_job_list(parts);
}

Decoded_Job_List decode_job_list(const std::string& text) {
  Decoded_Job_List result;
  // json-c takes the length as an int, so a longer text could not be passed on whole.
  if (text.size() > static_cast<size_t>(INT32_MAX)) {
    damaged(result, "the text is too long");
    return result;
  }
  Tokener tokener;
  Json_Ref top(json_tokener_parse_ex(tokener.get(), text.data(), static_cast<int>(text.size())));
  const json_tokener_error error = json_tokener_get_error(tokener.get());
  if (error != json_tokener_success) {
    damaged(result, std::string("not valid JSON (") + json_tokener_error_desc(error) + ")");
    salvage(text, result);
    return result;
  }
  const size_t end = json_tokener_get_parse_end(tokener.get());
  // Trailing text marks the result as damaged, but the value before it is complete, so its jobs
  // are still read.
  if (!only_blanks(text.data() + end, text.size() - end)) {
    damaged(result, "text follows the JSON value");
  }
  if (!json_object_is_type(top.get(), json_type_object)) {
    damaged(result, "the JSON value is not an object");
    return result;
  }
  json_object* list = nullptr;
  if (!json_object_object_get_ex(top.get(), LIST, &list) || !json_object_is_type(list, json_type_array)) {
    damaged(result, "no \"jobList\" array");
    return result;
  }
  // Counts every element, including those skipped below, so the caller can compare it with the
  // number of jobs read.
  result.listed = json_object_array_length(list);
  size_t skipped = 0;
  for (size_t i = 0; i < result.listed; ++i) {
    json_object* element = json_object_array_get_idx(list, i);
    // A JSON null in the array is a null pointer in json-c; it fails this test and is skipped like
    // a number or string.
    if (!json_object_is_type(element, json_type_object)) {
      ++skipped;
      continue;
    }
    append(result, element);
  }
  if (skipped != 0) {
    damaged(result, std::to_string(skipped) + " element(s) of \"jobList\" are no objects");
  }
  return result;
}

}  // namespace cimple
