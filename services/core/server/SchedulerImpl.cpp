// The job scheduler: table, threads, schedule calculation, job runs and the
// job store. Besides the scheduler this unit makes, while the module loads and
// in this order, the scheduler's static members and g_coreService.
#include "SchedulerImpl.h"

#include <unistd.h>

#include <atomic>
#include <cassert>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <functional>
#include <ios>
#include <utility>

#include <zarn/AtomicFile.h>
#include <zarn/InstallRoot.h>
#include <zarn/LimitedCommand.h>
#include <zarn/Logging.h>
#include <zarn/Util.h>

#include "JobRunTimeout.h"
#include "JobStoreCodec.h"
#include "ScheduleCalculation.h"
#include "SchedulerClock.h"

namespace cimple {

Thread SchedulerImpl::schedThread;
Mutex SchedulerImpl::jobThreadMutex(true);
Atomic_Counter SchedulerImpl::threadValid;
bool SchedulerImpl::interrupted = false;
unsigned long SchedulerImpl::jobCount = 0;

}  // namespace cimple

ZARN::ServiceProvider g_coreService("core");

namespace cimple {

namespace {

const char ID_PREFIX[] = "ZARN_ScheduledJob:";
const char TOOL[] = "share/zarn/zarn_invoke_method";
const uint16 STATE_NEW = 2;
const uint16 STATE_RUNNING = 4;

// The single scheduler. getDefaultScheduler publishes it once it is made;
// g_instanceMutex makes concurrent first calls make only one, and makes a run
// thread started while the scheduler is still initialising wait for it.
std::atomic<SchedulerImpl*> g_scheduler{nullptr};
std::mutex g_instanceMutex;

std::atomic<uint64> g_checkInterval{5 * Time::SEC};
std::atomic<SchedulerImpl::Thread_Starter> g_threadStarter{&Thread::create_detached};

// The scheduling thread's pause, cut short only by tear-down, and the count
// of run threads in progress, which tear-down waits for. Never destroyed: a
// detached thread may still wait on them while the process exits, and
// destroying a condition variable with a waiter blocks.
struct Thread_Sync {
  std::mutex wake_mutex;
  std::condition_variable wake;
  bool tear_down = false;  // wake_mutex
  std::mutex run_mutex;
  std::condition_variable run_ended;
  unsigned long runs = 0;  // run_mutex
};

Thread_Sync& sync() {
  static Thread_Sync* instance = new Thread_Sync;
  return *instance;
}

// At process exit the statics the scheduling thread and the run threads use
// (jobThreadMutex, g_coreService) are destroyed while those detached threads
// may still run; they are ended first. This object is made after them, so it
// is destroyed before them. Runs still going are ended too, so that no tool
// outlives the process that started it; a run thread then stores what the
// run left (its status, or the job's removal) through g_coreService, so it
// is waited for as well, for a bounded time.
struct End_Thread_At_Exit {
  ~End_Thread_At_Exit() {
    ZARN::Util::endLimitedCommands(std::chrono::seconds(kJobRunKillGrace));
    Thread_Sync& threads = sync();
    bool scheduling;
    {
      Auto_Mutex guard(SchedulerImpl::jobThreadMutex);
      scheduling = SchedulerImpl::threadValid.get() != 0;
      if (scheduling) SchedulerImpl::interrupted = true;
    }
    if (scheduling) {
      std::unique_lock<std::mutex> lock(threads.wake_mutex);
      threads.tear_down = true;
      threads.wake.notify_all();
      threads.wake.wait_for(lock, std::chrono::seconds(10), [] { return SchedulerImpl::threadValid.get() == 0; });
    }
    std::unique_lock<std::mutex> lock(threads.run_mutex);
    threads.run_ended.wait_for(lock, std::chrono::seconds(10), [&threads] { return threads.runs == 0; });
  }
} g_endThreadAtExit;

int start_thread(Thread& thread, void* (*proc)(void*), void* argument) {
  return g_threadStarter.load(std::memory_order_acquire)(thread, proc, argument);
}

void run_began() {
  std::lock_guard<std::mutex> lock(sync().run_mutex);
  ++sync().runs;
}

void run_ended() {
  std::lock_guard<std::mutex> lock(sync().run_mutex);
  --sync().runs;
  sync().run_ended.notify_all();
}

// The number of an identifier of the form the scheduler hands out: the prefix
// and decimal digits only, the number within 64 bits.
bool identifier_number(const String& id, unsigned long& number) {
  const std::string text = id.str();
  const size_t prefix = sizeof ID_PREFIX - 1;
  if (text.size() <= prefix || text.compare(0, prefix, ID_PREFIX) != 0) return false;
  unsigned long value = 0;
  for (size_t i = prefix; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return false;
    const unsigned long digit = static_cast<unsigned long>(c - '0');
    if (value > (ULONG_MAX - digit) / 10) return false;
    value = value * 10 + digit;
  }
  number = value;
  return true;
}

void clear_start_time(ZARN_ScheduledJob* job, bool& changed) {
  if (!job->ScheduledStartTime.null) {
    job->ScheduledStartTime.clear();
    changed = true;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The instance, its thread and the table

SchedulerImpl* SchedulerImpl::getDefaultScheduler() {
  SchedulerImpl* scheduler = g_scheduler.load(std::memory_order_acquire);
  if (scheduler != nullptr) return scheduler;
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  scheduler = g_scheduler.load(std::memory_order_acquire);
  if (scheduler == nullptr) {
    scheduler = new SchedulerImpl();
    g_scheduler.store(scheduler, std::memory_order_release);
  }
  return scheduler;
}

void SchedulerImpl::destroyDefaultScheduler() {
  std::lock_guard<std::mutex> lock(g_instanceMutex);
  SchedulerImpl* scheduler = g_scheduler.load(std::memory_order_acquire);
  if (scheduler == nullptr) return;
  delete scheduler;
  g_scheduler.store(nullptr, std::memory_order_release);
  jobCount = 0;
}

SchedulerImpl::SchedulerImpl()
    : m_mutex(true), m_initialized(false), m_lastCheckUsec(0), m_listJobs(0), m_listValid(false), m_saveRequests(0), m_savedRequest(0) {
  initialize();
}

SchedulerImpl::~SchedulerImpl() {
  stopScheduler();
  Thread_Sync& threads = sync();
  {
    std::unique_lock<std::mutex> lock(threads.wake_mutex);
    threads.tear_down = true;
    threads.wake.notify_all();
    threads.wake.wait(lock, [] { return threadValid.get() == 0; });
    threads.tear_down = false;
  }
  {
    std::unique_lock<std::mutex> lock(threads.run_mutex);
    threads.run_ended.wait(lock, [&threads] { return threads.runs == 0; });
  }
  Auto_Mutex guard(m_mutex);
  m_storeTexts.clear();
  m_listValid = false;
  while (!m_jobs.empty()) {
    ZARN_ScheduledJob::destroy(m_jobs.back());
    m_jobs.pop_back();
  }
}

int SchedulerImpl::initialize() {
  m_initialized = true;
  loadSettings();
  checkScheduledTimes();
  if (updateScheduledTimes()) saveSettings();
  scheduleJob();
  return 0;
}

bool SchedulerImpl::is_initialized() { return m_initialized; }

int SchedulerImpl::startScheduler() {
  if (!is_initialized()) {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "Unable to initialize the scheduler.");
    return 1;
  }
  Auto_Mutex guard(jobThreadMutex);
  if (threadValid.get() == 0)
    scheduleJob();
  else
    interrupted = false;  // a start after a stop the thread has not seen yet keeps it running
  return 0;
}

bool SchedulerImpl::isRunning() {
  Auto_Mutex guard(jobThreadMutex);
  return threadValid.get() != 0 && !interrupted;
}

void SchedulerImpl::endRuns() {
  if (ZARN::Util::endLimitedCommands(std::chrono::seconds(kJobRunKillGrace)) == 0) return;
  // Let the ended runs record their end before the module goes.
  Thread_Sync& threads = sync();
  std::unique_lock<std::mutex> lock(threads.run_mutex);
  threads.run_ended.wait_for(lock, std::chrono::seconds(5), [&threads] { return threads.runs == 0; });
}

int SchedulerImpl::stopScheduler() {
  Auto_Mutex guard(jobThreadMutex);
  if (threadValid.get() == 0) return -1;
  interrupted = true;
  return 0;
}

void SchedulerImpl::scheduleJob() {
  Auto_Mutex guard(jobThreadMutex);
  if (start_thread(schedThread, job_process_thread_proc, this) == 0) {
    threadValid.inc();
  } else {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "Unable to create threads, scheduler will not run");
  }
}

void* job_process_thread_proc(void* scheduler) {
  SchedulerImpl* s = static_cast<SchedulerImpl*>(scheduler);
  assert(s);
  Thread_Sync& threads = sync();
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(threads.wake_mutex);
      threads.wake.wait_for(lock, std::chrono::microseconds(SchedulerImpl::checkInterval()),
                            [&threads] { return threads.tear_down; });
    }
    {
      Auto_Mutex guard(SchedulerImpl::jobThreadMutex);
      if (SchedulerImpl::interrupted) {
        SchedulerImpl::interrupted = false;
        SchedulerImpl::threadValid.dec();
        break;
      }
    }
    s->checkScheduledTimes();
  }
  // Tear-down waits for the count to drop; only static state is touched from here on.
  std::lock_guard<std::mutex> lock(threads.wake_mutex);
  threads.wake.notify_all();
  return nullptr;
}

void SchedulerImpl::setCheckInterval(uint64 usec) { g_checkInterval.store(usec); }

uint64 SchedulerImpl::checkInterval() { return g_checkInterval.load(); }

void SchedulerImpl::setThreadStarter(Thread_Starter starter) {
  g_threadStarter.store(starter ? starter : &Thread::create_detached, std::memory_order_release);
}

void SchedulerImpl::storeTextChanged(const ZARN_ScheduledJob* job) {
  // Only a job with a kept text can be in the list text. One without comes
  // after every job that is, so changing or removing it leaves the list as
  // it is.
  if (m_storeTexts.erase(job) > 0) m_listValid = false;
}

void SchedulerImpl::dropFromListText(const ZARN_ScheduledJob* job, size_t index) {
  std::unordered_map<const ZARN_ScheduledJob*, std::string>::iterator kept = m_storeTexts.find(job);
  if (kept == m_storeTexts.end()) return;  // after every job of the list text
  if (m_listValid && index + 1 == m_listJobs) {
    // The list text's last job, as when a Create is undone: cut off its text
    // and the separator before it, and close the list again.
    m_listText.resize(m_listText.size() - 2 - kept->second.size() - (index > 0 ? 1 : 0));
    m_listText += "]}";
    --m_listJobs;
  } else {
    m_listValid = false;
  }
  m_storeTexts.erase(kept);
}

ZARN_ScheduledJob* SchedulerImpl::findJob(const String& id) {
  for (ZARN_ScheduledJob* temp : m_jobs) {
    assert(temp);
    if (temp->InstanceID.value.equal(id)) return temp;
  }
  return nullptr;
}

int SchedulerImpl::addJobToSchedule(ZARN_ScheduledJob* job) {
  assert(job);
  {
    Auto_Mutex guard(m_mutex);
    m_jobs.push_back(job);
    // Not due before it is stored: a job whose save fails must never run.
    m_unsaved.insert(job);
    bool changed = false;
    calculateScheduleTime(job, changed);
  }
  const bool saved = save([this, job]() {
    Auto_Mutex guard(m_mutex);
    m_unsaved.erase(job);
    for (std::vector<ZARN_ScheduledJob*>::iterator it = m_jobs.begin(); it != m_jobs.end(); ++it) {
      if (*it != job) continue;
      dropFromListText(job, static_cast<size_t>(it - m_jobs.begin()));
      m_jobs.erase(it);
      break;
    }
    ZARN_ScheduledJob::destroy(job);
  });
  if (!saved) {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The new job could not be stored; it is not scheduled");
    return 1;
  }
  Auto_Mutex guard(m_mutex);
  m_unsaved.erase(job);
  return 0;
}

int SchedulerImpl::removeJobFromSchedule(const ZARN_ScheduledJob* job) {
  assert(job);
  return removeJob(job->InstanceID.value, true);
}

int SchedulerImpl::removeJob(const String& id, bool keepUnlessStored) {
  ZARN_ScheduledJob* removed = nullptr;
  size_t index = 0;
  {
    Auto_Mutex guard(m_mutex);
    for (std::vector<ZARN_ScheduledJob*>::iterator it = m_jobs.begin(); it != m_jobs.end(); ++it) {
      ZARN_ScheduledJob* temp = *it;
      assert(temp);
      if (temp->InstanceID.value.equal(id)) {
        index = static_cast<size_t>(it - m_jobs.begin());
        m_jobs.erase(it);
        dropFromListText(temp, index);
        removed = temp;
        break;
      }
    }
  }
  if (removed == nullptr) {
    // Nothing changes and nothing is written; but a change made just before
    // (the last run of this very job, say) must be on disk when this returns.
    uint64 requested;
    {
      Auto_Mutex guard(m_mutex);
      requested = m_saveRequests;
    }
    bool pending;
    {
      std::lock_guard<std::mutex> serial(m_saveMutex);
      pending = m_savedRequest < requested;
    }
    if (pending) saveSettings();
    return 1;
  }
  std::function<void()> putBack;
  if (keepUnlessStored) {
    putBack = [this, &removed, index]() {
      Auto_Mutex guard(m_mutex);
      m_jobs.insert(m_jobs.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_jobs.size())), removed);
      m_listValid = false;
      removed = nullptr;
    };
  }
  const bool saved = save(putBack);
  ZARN_ScheduledJob::destroy(removed);
  if (saved) return 0;
  ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The removal of job " << ZARN::logValue(id.c_str()) << " could not be stored"
                                     << (keepUnlessStored ? "; the job stays" : ""));
  return 2;
}

int SchedulerImpl::populateInstances(Enum_Instances_Handler<ZARN_ScheduledJob>* handler) {
  return handOut(handler, nullptr);
}

int SchedulerImpl::populateInstances(Enum_Instances_Handler<ZARN_ScheduledJob>* handler, const String& owner) {
  return handOut(handler, &owner);
}

int SchedulerImpl::handOut(Enum_Instances_Handler<ZARN_ScheduledJob>* handler, const String* owner) {
  if (!is_initialized()) initialize();
  if (handler == nullptr) return 1;
  Auto_Mutex guard(m_mutex);
  for (ZARN_ScheduledJob* temp : m_jobs) {
    assert(temp);
    if (owner != nullptr && (temp->Owner.null || !temp->Owner.value.equal(*owner))) continue;
    // A null instance would tell the receiver the enumeration has ended.
    if (ZARN_ScheduledJob* copy = temp->clone()) handler->handle(copy);
  }
  return 0;
}

bool SchedulerImpl::ownerOf(const String& id, std::string& owner) {
  Auto_Mutex guard(m_mutex);
  const ZARN_ScheduledJob* job = findJob(id);
  if (job == nullptr) return false;
  owner = job->Owner.null ? std::string() : job->Owner.value.str();
  return true;
}

String SchedulerImpl::getUniqueInstanceID() {
  unsigned long n;
  {
    Auto_Mutex guard(m_mutex);
    n = jobCount++;
  }
  return String(ID_PREFIX + std::to_string(n));
}

// ---------------------------------------------------------------------------
// Schedule calculation

unsigned long long SchedulerImpl::calculateScheduleTime(ZARN_ScheduledJob* job, bool& changed) {
  if (job == nullptr) return 0;
  // Whichever way the calculation ends, a moved time changes the job's stored text.
  bool moved = false;
  struct Moved {
    SchedulerImpl* scheduler;
    const ZARN_ScheduledJob* job;
    const bool& moved;
    bool& changed;
    ~Moved() {
      if (!moved) return;
      changed = true;
      scheduler->storeTextChanged(job);
    }
  } guard{this, job, moved, changed};

  const Datetime now = scheduler_now();
  Schedule_Rule rule;
  rule.run_month = job->RunMonth;
  rule.run_day = job->RunDay;
  rule.run_day_of_week = job->RunDayOfWeek;
  rule.run_start_interval = job->RunStartInterval;
  Datetime candidate;
  if (!calculate_next_run_time(rule, now, job->InstanceID.value.c_str(), candidate)) {
    clear_start_time(job, moved);
    return 0;
  }
  if (job->ScheduledStartTime.null || job->ScheduledStartTime.value != candidate) {
    job->ScheduledStartTime.set(candidate);
    moved = true;
  }
  return candidate.usec() - now.usec();
}

bool SchedulerImpl::updateScheduledTimes() {
  Auto_Mutex guard(m_mutex);
  bool changed = false;
  const uint64 now = scheduler_now().usec();
  for (ZARN_ScheduledJob* temp : m_jobs) {
    assert(temp);
    const Property<Datetime>& start = temp->ScheduledStartTime;
    if (!temp->JobState.null && temp->JobState.value == STATE_NEW && !start.null && start.value.usec() != 0 &&
        start.value.usec() >= m_lastCheckUsec && start.value.usec() < now)
      continue;  // fell due after the last check looked: the next check runs it
    if (calculateScheduleTime(temp, changed) == 0) {
      ZARN_LOG(ZARN::ZARN_LOG_WARN, "Job with job id " << ZARN::logValue(temp->InstanceID.value.c_str())
                                                       << " could not be scheduled. Deleting the Job !!!!!"
                                                       << " Kidding about the delete for now :)");
    }
  }
  return changed;
}

void SchedulerImpl::checkScheduledTimes() {
  bool ran = false;
  {
    Auto_Mutex guard(m_mutex);
    const Datetime now = scheduler_now();
    m_lastCheckUsec = now.usec();
    for (ZARN_ScheduledJob* temp : m_jobs) {
      assert(temp);
      const Property<Datetime>& start = temp->ScheduledStartTime;
      if (start.null || start.value.usec() >= now.usec() || start.value.usec() == 0) continue;
      if (temp->JobState.null || temp->JobState.value != STATE_NEW) continue;
      if (m_unsaved.count(temp) != 0) continue;
      temp->JobState.set(STATE_RUNNING);
      executeJob(temp);
      ran = true;
    }
  }
  if (ran && updateScheduledTimes()) saveSettings();
}

// ---------------------------------------------------------------------------
// Job runs

void SchedulerImpl::executeJob(ZARN_ScheduledJob* job) {
  ZARN_ScheduledJob* copy = job->clone();
  run_began();
  Thread thread;
  if (copy != nullptr && start_thread(thread, job_execute_command_proc, copy) == 0) {
    ZARN_LOG(ZARN::ZARN_LOG_INFO, "Executing job with id : " << ZARN::logValue(job->InstanceID.value.c_str()));
    return;
  }
  // The run is skipped: the job waits for its next time.
  ZARN_LOG(ZARN::ZARN_LOG_ERROR, "Unable to create a thread to run job " << ZARN::logValue(job->InstanceID.value.c_str())
                                                                        << "; the run is skipped");
  ZARN_ScheduledJob::destroy(copy);
  run_ended();
  job->JobState.set(STATE_NEW);
}

void* job_execute_command_proc(void* copy) {
  ZARN_ScheduledJob* job = static_cast<ZARN_ScheduledJob*>(copy);
  assert(job);
  // Each value reaches the tool as one argument, whatever it holds; the shell
  // runs nothing of it.
  const std::string command = ZARN::Util::shellQuote(ZARN::installPath(TOOL)) + " -c " +
                              ZARN::Util::shellQuote(job->ObjectPath.value.str()) + " -m " +
                              ZARN::Util::shellQuote(job->MethodName.value.str());
  const unsigned long limit = jobRunTimeout();
  std::string output;
  const ZARN::Util::LimitedCommandResult result = ZARN::Util::executeLimited(
      command, output, std::chrono::seconds(limit), std::chrono::seconds(kJobRunKillGrace));

  SchedulerImpl* scheduler = SchedulerImpl::getDefaultScheduler();
  std::string status;
  if (result.timedOut || result.ended) {
    status = result.timedOut ? "The run did not finish within " + std::to_string(limit) +
                                   " seconds (job_run_timeout) and was ended."
                             : std::string("The run was ended because the module was unloaded.");
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "Job " << ZARN::logValue(job->InstanceID.value.c_str()) << ": " << status);
    if (!output.empty()) status += "\n" + output;
  } else if (!output.empty()) {
    ZARN_LOG(ZARN::ZARN_LOG_INFO, "Output while running the command :" << ZARN::logValue(command)
                                                                    << " is output :" << ZARN::logValue(output));
    status.swap(output);
  }
  if (!status.empty()) scheduler->updateJobStatus(job, status);
  scheduler->jobRunFinishHandle(job);
  ZARN_ScheduledJob::destroy(job);
  run_ended();
  return nullptr;
}

void SchedulerImpl::updateJobStatus(const ZARN_ScheduledJob* job, const std::string& text) {
  Auto_Mutex guard(m_mutex);
  if (ZARN_ScheduledJob* temp = findJob(job->InstanceID.value)) {
    temp->JobStatus.set(String(text));
    storeTextChanged(temp);
  }
}

void SchedulerImpl::jobRunFinishHandle(const ZARN_ScheduledJob* job) {
  bool last;
  {
    Auto_Mutex guard(m_mutex);
    ZARN_ScheduledJob* temp = findJob(job->InstanceID.value);
    if (temp == nullptr) return;
    // A job stored without a count runs once, the schema's default.
    const uint32 left = temp->JobRunTimes.null ? 1 : temp->JobRunTimes.value;
    last = left == 1;
    if (last) {
      ZARN_LOG(ZARN::ZARN_LOG_INFO,
               "Removing job with id : " << ZARN::logValue(temp->InstanceID.value.c_str()) << " from the schedule.");
    } else {
      if (left > 1) temp->JobRunTimes.set(left - 1);
      temp->TimeOfLastStateChange.set(scheduler_now());
      temp->JobState.set(STATE_NEW);
      storeTextChanged(temp);
    }
  }
  if (last) {
    // The run happened: the job goes even when its removal cannot be stored.
    removeJob(job->InstanceID.value, false);
    return;
  }
  // Count, status and end of the run reach the store together, so a restart
  // neither repeats the run nor loses its output.
  if (saveSettings() != 0)
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The end of a run of job " << ZARN::logValue(job->InstanceID.value.c_str())
                                       << " could not be stored");
}

// ---------------------------------------------------------------------------
// The job store

int SchedulerImpl::loadSettings() {
  bool found = false;
  g_coreService.getProperty<unsigned long>("uniqueId", jobCount, std::dec, found);
  std::string text;
  g_coreService.getProperty("jobList", text, found);
  if (!text.empty()) createJobsFromSettings(text);
  keepIdentifiersAheadOfTheTable();
  return 0;
}

void SchedulerImpl::keepIdentifiersAheadOfTheTable() {
  Auto_Mutex guard(m_mutex);
  unsigned long next = jobCount;
  const ZARN_ScheduledJob* highest = nullptr;
  for (const ZARN_ScheduledJob* temp : m_jobs) {
    assert(temp);
    unsigned long number;
    if (temp->InstanceID.null || !identifier_number(temp->InstanceID.value, number)) continue;
    // The very last number leaves no next one; the counter cannot get past it anyway.
    if (number == ULONG_MAX || number < next) continue;
    next = number + 1;
    highest = temp;
  }
  if (highest == nullptr) return;
  ZARN_LOG(ZARN::ZARN_LOG_WARN, "The stored identifier counter " << jobCount << " is not above the loaded job "
                                    << ZARN::logValue(highest->InstanceID.value.c_str()) << "; new identifiers start at " << next);
  jobCount = next;
}

int SchedulerImpl::saveSettings() { return save(std::function<void()>()) ? 0 : 1; }

bool SchedulerImpl::save(const std::function<void()>& undo) {
  uint64 request;
  {
    Auto_Mutex guard(m_mutex);
    request = ++m_saveRequests;
  }
  std::lock_guard<std::mutex> serial(m_saveMutex);
  if (m_savedRequest >= request) return true;  // a save built after our request has been written

  unsigned long count;
  std::string text;
  uint64 covered;
  {
    // Counter, text and request number from one state of the table.
    Auto_Mutex guard(m_mutex);
    count = jobCount;
    covered = m_saveRequests;
    text = createSettingsFromJobs();
  }
  // One write of the runtime file for both, so the store never holds a new
  // counter beside an old list.
  std::vector<std::pair<std::string, std::string>> entries(1);
  entries[0].first = "uniqueId";
  ZARN::Util::to_string(count, entries[0].second);
  if (!text.empty()) {
    entries.emplace_back("jobList", std::string());
    entries.back().second.swap(text);
  }
  if (g_coreService.setProperties(std::move(entries))) {
    m_savedRequest = covered;
    return true;
  }
  // Still under the save lock, so no later save writes the change that is undone.
  if (undo) undo();
  return false;
}

const std::string& SchedulerImpl::storeText(const ZARN_ScheduledJob* job) {
  std::unordered_map<const ZARN_ScheduledJob*, std::string>::iterator it = m_storeTexts.find(job);
  if (it == m_storeTexts.end()) it = m_storeTexts.emplace(job, encode_job(*job)).first;
  return it->second;
}

std::string SchedulerImpl::createSettingsFromJobs() {
  Auto_Mutex guard(m_mutex);
  if (!m_listValid) {
    std::vector<const std::string*> texts;
    texts.reserve(m_jobs.size());
    for (const ZARN_ScheduledJob* temp : m_jobs) {
      assert(temp);
      texts.push_back(&storeText(temp));
    }
    m_listText = join_job_list(texts);
    m_listJobs = m_jobs.size();
    m_listValid = true;
  } else if (m_listJobs < m_jobs.size()) {
    // Only jobs added since: they go before the list's closing "]}", with the
    // separator join_job_list puts between two jobs.
    m_listText.resize(m_listText.size() - 2);
    for (size_t i = m_listJobs; i < m_jobs.size(); ++i) {
      assert(m_jobs[i]);
      if (i > 0) m_listText += ',';
      m_listText += storeText(m_jobs[i]);
    }
    m_listText += "]}";
    m_listJobs = m_jobs.size();
  }
  return m_listText;
}

void SchedulerImpl::createJobsFromSettings(const std::string& text) {
  Auto_Mutex guard(m_mutex);
  Decoded_Job_List decoded = decode_job_list(text);
  ZARN_LOG(ZARN::ZARN_LOG_DEBUG, "Number of jobs is " << decoded.listed);
  m_jobs.insert(m_jobs.end(), decoded.jobs.begin(), decoded.jobs.end());
  if (!decoded.intact) setAsideStore(text, decoded.problem, decoded.jobs.size());
}

void SchedulerImpl::setAsideStore(const std::string& text, const std::string& problem, size_t loaded) {
  const std::string home = g_coreService.getPath();
  std::string why = "the service has no directory";
  std::string path;
  if (!home.empty()) {
    char stamp[32] = "";
    const time_t now = time(nullptr);
    struct tm fields {};
    if (localtime_r(&now, &fields) != nullptr) strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &fields);
    const std::string base = home + "/provider/jobList-unreadable-" + stamp;
    path = base + ".json";
    for (int n = 1; access(path.c_str(), F_OK) == 0; ++n) path = base + "-" + std::to_string(n) + ".json";
    const ZARN::AtomicWriteResult written = ZARN::writeFileAtomically(path, text, ZARN::kPrivateFileMode);
    why = written.ok ? std::string() : written.error;
  }
  if (why.empty()) {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The stored job list could not be read completely ("
                                       << problem << "); " << loaded << " job(s) loaded. The original text is kept in "
                                       << path);
  } else {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The stored job list could not be read completely ("
                                       << problem << "); " << loaded << " job(s) loaded. The original text could "
                                       << "not be kept (" << why << ") and follows: " << text);
  }
}

}  // namespace cimple
