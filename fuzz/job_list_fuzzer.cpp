// The job store's "jobList" text as the scheduler reads it when it starts.
//
// Whatever the text holds, reading it must not fail, and the jobs it yields
// must come back unchanged from a save and a second load: the saved text is
// intact and lists exactly those jobs, and saving them again gives the same
// text.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "JobStoreCodec.h"

using cimple::Decoded_Job_List;
using cimple::ZARN_ScheduledJob;

namespace {

void destroyAll(std::vector<ZARN_ScheduledJob*>& jobs) {
  for (ZARN_ScheduledJob* job : jobs) ZARN_ScheduledJob::destroy(job);
  jobs.clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  zarn_fuzz::requirePrivateRoot("job_list_fuzzer");
  zarn_fuzz::silenceLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  Decoded_Job_List first = cimple::decode_job_list(text);
  FUZZ_CHECK(first.jobs.size() <= first.listed, first.jobs.size() << " jobs from " << first.listed << " elements");
  for (const ZARN_ScheduledJob* job : first.jobs) {
    FUZZ_CHECK(job != nullptr, "a null job");
    // Waiting (2), or a state the store keeps across a restart: suspended,
    // or the end of a job's last run kept for its TimeBeforeRemoval.
    const bool waitingOrKept = !job->JobState.null && (job->JobState.value == 2 || job->JobState.value == 5 ||
                                                       (job->JobState.value >= 7 && job->JobState.value <= 10));
    FUZZ_CHECK(waitingOrKept, "a loaded job in state " << (job->JobState.null ? -1 : int(job->JobState.value)));
  }

  const std::string saved = cimple::encode_job_list(first.jobs);
  std::vector<std::string> texts;
  std::vector<const std::string*> pointers;
  texts.reserve(first.jobs.size());
  for (const ZARN_ScheduledJob* job : first.jobs) texts.push_back(cimple::encode_job(*job));
  for (const std::string& one : texts) pointers.push_back(&one);
  FUZZ_CHECK(cimple::join_job_list(pointers) == saved, "joined job texts differ from the list text");

  Decoded_Job_List second = cimple::decode_job_list(saved);
  FUZZ_CHECK(second.intact, "our own text is damaged (" << second.problem << "): " << saved);
  FUZZ_CHECK(second.listed == first.jobs.size() && second.jobs.size() == first.jobs.size(),
             "saved " << first.jobs.size() << " jobs, read back " << second.jobs.size() << " of "
                      << second.listed << ": " << saved);
  for (size_t i = 0; i < second.jobs.size(); ++i) {
    const std::string again = cimple::encode_job(*second.jobs[i]);
    FUZZ_CHECK(again == texts[i], "job " << i << " changed across a save: " << texts[i] << " became " << again);
  }
  destroyAll(first.jobs);
  destroyAll(second.jobs);
  return 0;
}
