/*
 * Turns the creation, change or deletion of a job into a CIM indication and hands it to the
 * registered handler. The three entry points go through build, which asks whether the class is
 * wanted, fills an indication, clones the job and passes everything to send. The handler pointer
 * is shared state under g_handler_mutex. The lock is released between the question and the
 * delivery, so send has to look at the pointer again.
 */
#include "JobIndications.h"

#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>

#include "CIM_InstCreation.h"
#include "CIM_InstDeletion.h"
#include "CIM_InstModification.h"
#include "SchedulerClock.h"

namespace cimple {

namespace {

// Guards the handler for the length of each use, so that disabling waits
// for a delivery in progress and nothing uses a handler that has gone.
std::mutex g_handler_mutex;
Indication_Handler* g_handler = nullptr;  // g_handler_mutex
// Atomic because next_identifier raises it without holding g_handler_mutex.
std::atomic<unsigned long long> g_sequence{0};

const Meta_Class* class_of(Job_Indication kind) {
  switch (kind) {
    case Job_Indication::CREATION:
      return &CIM_InstCreation::static_meta_class;
    case Job_Indication::MODIFICATION:
      return &CIM_InstModification::static_meta_class;
    default:
      return &CIM_InstDeletion::static_meta_class;
  }
}

// Asks the system once and keeps the answer for the life of the process. A failed call leaves the
// name empty, and fill then leaves SourceInstanceHost unset.
const std::string& host_name() {
  static const std::string name = []() {
    char buffer[256] = "";
    // One byte less than the buffer is offered, so the zero in the last byte still ends a name
    // that fills the rest.
    if (gethostname(buffer, sizeof buffer - 1) != 0) return std::string();
    return std::string(buffer);
  }();
  return name;
}

// Unique across the indications of this process, and across processes of
// the same host (the process id and its start).
std::string next_identifier() {
  // Built on first use and then kept, so identifiers of one process differ only in the number at
  // the end, which starts at 1.
  static const std::string prefix = "ZARN:" + std::to_string(getpid()) + ":" +
                                    std::to_string(Time::now()) + ":";
  return prefix + std::to_string(++g_sequence);
}

template <class INDICATION>
void fill(INDICATION* indication, const ZARN_ScheduledJob& job) {
  indication->IndicationIdentifier.set(String(next_identifier()));
  indication->IndicationTime.set(scheduler_now());
  indication->SourceInstanceModelPath.set(String(job_model_path(job)));
  if (!host_name().empty()) indication->SourceInstanceHost.set(String(host_name()));
}

// Sends the indication with the given snapshots; frees all in every case.
void send(Instance* indication, ZARN_ScheduledJob* source, ZARN_ScheduledJob* previous) {
  Indication_Handler::Embedded embedded[2] = {{"SourceInstance", source},
                                               {"PreviousInstance", previous}};
  const size_t count = previous ? 2 : 1;
  std::lock_guard<std::mutex> lock(g_handler_mutex);
  // A null indication or source ends here too, not only a handler removed since build asked.
  if (!g_handler || !indication || !source) {
    destroy(indication);
    destroy(source);
    destroy(previous);
    return;
  }
  g_handler->deliver(indication, embedded, count);
}

template <class INDICATION>
void build(Job_Indication kind, const ZARN_ScheduledJob& job, const ZARN_ScheduledJob* before) {
  // This takes and releases the mutex before send locks it; holding it across both would lock a
  // std::mutex twice on one thread.
  if (!job_indication_wanted(kind)) return;
  INDICATION* indication = INDICATION::create(true);
  if (indication) fill(indication, job);
  send(indication, job.clone(), before ? before->clone() : nullptr);
}

}  // namespace

void set_job_indication_handler(Indication_Handler* handler) {
  std::lock_guard<std::mutex> lock(g_handler_mutex);
  g_handler = handler;
}

bool job_indication_wanted(Job_Indication kind) {
  std::lock_guard<std::mutex> lock(g_handler_mutex);
  return g_handler && g_handler->wanted(class_of(kind));
}

void job_created(const ZARN_ScheduledJob& job) {
  build<CIM_InstCreation>(Job_Indication::CREATION, job, nullptr);
}

void job_modified(const ZARN_ScheduledJob& before, const ZARN_ScheduledJob& now) {
  build<CIM_InstModification>(Job_Indication::MODIFICATION, now, &before);
}

void job_deleted(const ZARN_ScheduledJob& job) {
  build<CIM_InstDeletion>(Job_Indication::DELETION, job, nullptr);
}

std::string job_model_path(const ZARN_ScheduledJob& job) {
  std::string id;
  for (char c : std::string(job.InstanceID.null ? "" : job.InstanceID.value.c_str())) {
    // A bare quote would end the quoted key early, so quotes and backslashes get a backslash: a"b
    // becomes a\"b. A null InstanceID gives an empty key.
    if (c == '"' || c == '\\') id += '\\';
    id += c;
  }
  return "root/cimv2:ZARN_ScheduledJob.InstanceID=\"" + id + "\"";
}

}  // namespace cimple
