// The job store's "jobList" text: the scheduled jobs as JSON (json-c).
//
//   {"jobList":[{"InstanceID":"ZARN_ScheduledJob:0","ObjectPath":"...",...},...]}
//
// Each job object holds, in this order, the members InstanceID, ObjectPath,
// MethodName, TimeSubmitted, ScheduledStartTime, RunStartInterval (CIM
// datetime texts for the three times), JobRunTimes, RunDay, RunDayOfWeek,
// RunMonth (integers), JobStatus, TimeOfLastStateChange (when the job's
// state last changed), Owner (the user who created it), then JobState
// (only 5 suspended, 7 completed, 8 terminated, 9 killed, 10 exception; a
// waiting or running job has none), StartTime and ElapsedTime (the last
// run's start and duration), ErrorCode and ErrorDescription (its outcome)
// and TimeBeforeRemoval, each only when the job's property is not null.
// Stores written before the last six existed load as waiting jobs without
// an outcome. JobRunTimes is written as a signed 32-bit number, so values from 2^31
// on appear negative; reading keeps the low bits of every integer.
#ifndef ZARN_CORE_JOBSTORECODEC_H
#define ZARN_CORE_JOBSTORECODEC_H

#include <cstddef>
#include <string>
#include <vector>

#include "ZARN_ScheduledJob.h"

namespace cimple {

// The "jobList" text of `jobs`, in their order.
std::string encode_job_list(const std::vector<ZARN_ScheduledJob*>& jobs);

// The text of one job object, and the "jobList" text made of such texts, in
// their order: join_job_list of the encode_job texts is encode_job_list. A
// caller that keeps the texts of unchanged jobs need not make them again.
std::string encode_job(const ZARN_ScheduledJob& job);
// The same with `state` as the job's JobState.
std::string encode_job(const ZARN_ScheduledJob& job, uint16 state);
std::string join_job_list(const std::vector<const std::string*>& jobs);

// What reading a "jobList" text gave.
struct Decoded_Job_List {
  // The jobs read, owned by the caller, each with its stored JobState, or
  // 2 (waiting) without one.
  std::vector<ZARN_ScheduledJob*> jobs;
  // The number of elements of the "jobList" array (valid or not).
  size_t listed = 0;
  // False when the text is not JSON of the expected shape: not JSON at all,
  // not an object, without a "jobList" array, or with elements that are no
  // objects. Whatever job objects could be read are in `jobs` anyway.
  bool intact = true;
  // What was wrong, for the log, when not intact.
  std::string problem;
};

// Reads a "jobList" text. Never fails as a whole: a damaged text gives the
// jobs that can still be read and says what was wrong. A member that is
// missing, of another JSON type (a text where an integer belongs, 3.0 for an
// integer) or a datetime text that does not parse leaves its property null;
// that is no damage. A missing JobRunTimes becomes 1, the schema's default:
// such a job runs once.
Decoded_Job_List decode_job_list(const std::string& text);

}  // namespace cimple

#endif
