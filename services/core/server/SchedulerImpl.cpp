// The job scheduler: table, threads, schedule calculation, job runs and the
// job store. Besides the scheduler this unit makes, while the module loads and
// in this order, the scheduler's static members and g_coreService.
#include "SchedulerImpl.h"

#include <pthread.h>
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
#include <memory>
#include <new>
#include <utility>

#include <zarn/AtomicFile.h>
#include <zarn/InstallRoot.h>
#include <zarn/LimitedCommand.h>
#include <zarn/Logging.h>
#include <zarn/Util.h>

#include "JobIndications.h"
#include "JobRunTimeout.h"
#include "RunSession.h"
#include "JobStoreCodec.h"
#include "ScheduleCalculation.h"
#include "SchedulerClock.h"
#include "SchedulerTimer.h"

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
const uint16 STATE_NEW = 2;
const uint16 STATE_RUNNING = 4;
const uint16 STATE_SUSPENDED = 5;
const uint16 STATE_COMPLETED = 7;
const uint16 STATE_TERMINATED = 8;
const uint16 STATE_KILLED = 9;
const uint16 STATE_EXCEPTION = 10;

uint16 state_of(const ZARN_ScheduledJob* job) { return job->JobState.null ? STATE_NEW : job->JobState.value; }

// A job whose life is over: it only waits for its removal.
bool has_ended(uint16 state) {
  return state == STATE_COMPLETED || state == STATE_TERMINATED || state == STATE_KILLED || state == STATE_EXCEPTION;
}

// How long an ended job stays: its TimeBeforeRemoval, five minutes (the
// schema's default) when it has none, as jobs stored before it existed.
uint64 time_before_removal(const ZARN_ScheduledJob* job) {
  if (job->TimeBeforeRemoval.null || !job->TimeBeforeRemoval.value.is_interval()) return 5 * 60 * Time::SEC;
  return job->TimeBeforeRemoval.value.usec();
}

// What a run thread gets: the job it runs for, and the run.
struct Run_Start {
  String id;
  std::shared_ptr<Job_Run> run;
};

// The single scheduler. getDefaultScheduler publishes it once it is made;
// g_instanceMutex makes concurrent first calls make only one, and makes a run
// thread started while the scheduler is still initialising wait for it.
std::atomic<SchedulerImpl*> g_scheduler{nullptr};
std::mutex g_instanceMutex;

// No limit: the thread sleeps until the next deadline.
std::atomic<uint64> g_checkInterval{0};
// After a check that left something due (a removal that could not be
// stored, say), the thread tries again after this long, not at once.
const uint64 kRetryAfterUsec = 1 * Time::SEC;
std::atomic<SchedulerImpl::Thread_Starter> g_threadStarter{&Thread::create_detached};

// Tear-down's request to the scheduling thread and its wait for the thread's
// end, and the count of run threads in progress, which tear-down waits for. Never destroyed: a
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
      scheduler_timer().wake();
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

// A copy of a job as it was before a change, taken only while someone listens
// for modifications; freed with the holder.
struct Snapshot {
  explicit Snapshot(const ZARN_ScheduledJob* job)
      : copy(job && job_indication_wanted(Job_Indication::MODIFICATION) ? job->clone() : nullptr) {}
  ~Snapshot() { ZARN_ScheduledJob::destroy(copy); }
  Snapshot(const Snapshot&) = delete;
  Snapshot& operator=(const Snapshot&) = delete;
  // Tells of the change to `now`.
  void modified(const ZARN_ScheduledJob& now) const {
    if (copy) job_modified(*copy, now);
  }
  ZARN_ScheduledJob* copy;
};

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
    scheduler_timer().wake();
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
  m_byId.clear();
  m_due.clear();
  m_duePos.clear();
  m_members.clear();
  while (!m_jobs.empty()) {
    ZARN_ScheduledJob::destroy(m_jobs.back());
    m_jobs.pop_back();
  }
}

int SchedulerImpl::initialize() {
  m_initialized = true;
  // Sessions of runs that an earlier process did not live to end.
  removeLeftoverRunSessions();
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
  {
    Auto_Mutex guard(jobThreadMutex);
    if (threadValid.get() == 0)
      scheduleJob();
    else
      interrupted = false;  // a start after a stop the thread has not seen yet keeps it running
  }
  wakeScheduler();
  return 0;
}

void SchedulerImpl::wakeScheduler() { scheduler_timer().wake(); }

bool SchedulerImpl::isRunning() {
  Auto_Mutex guard(jobThreadMutex);
  return threadValid.get() != 0 && !interrupted;
}

void SchedulerImpl::endRuns() {
  ZARN::Util::endLimitedCommands(std::chrono::seconds(kJobRunKillGrace));
  // Let every run record its end before the module goes: the ones just
  // ended, and also one whose tool exited by itself a moment ago and whose
  // end is shown already but not yet stored. A host that stops right after
  // a client saw a run end must not lose that end.
  Thread_Sync& threads = sync();
  std::unique_lock<std::mutex> lock(threads.run_mutex);
  threads.run_ended.wait_for(lock, std::chrono::seconds(5), [&threads] { return threads.runs == 0; });
}

int SchedulerImpl::stopScheduler() {
  {
    Auto_Mutex guard(jobThreadMutex);
    if (threadValid.get() == 0) return -1;
    interrupted = true;
  }
  wakeScheduler();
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
  pthread_setname_np(pthread_self(), "zarn-scheduler");
  for (;;) {
    bool tearDown;
    {
      std::lock_guard<std::mutex> lock(threads.wake_mutex);
      tearDown = threads.tear_down;
    }
    Scheduler_Timer::Wake wake = Scheduler_Timer::WAKE_CHANGED;
    if (!tearDown) {
      // Sleeps until the next deadline; a change to the table, a stop or
      // tear-down, or a change of the wall clock wakes it earlier.
      uint64 deadline = s->nextDeadline();
      if (deadline != 0 && deadline <= s->lastCheckTime()) {
        // Still due after the check that just looked: that check could not
        // finish it; the next one tries again a little later.
        deadline = s->lastCheckTime() + kRetryAfterUsec;
      }
      wake = scheduler_timer().wait(deadline, SchedulerImpl::checkInterval());
    }
    {
      Auto_Mutex guard(SchedulerImpl::jobThreadMutex);
      if (SchedulerImpl::interrupted) {
        SchedulerImpl::interrupted = false;
        SchedulerImpl::threadValid.dec();
        break;
      }
    }
    // A change only makes the thread look at the deadline again; what it
    // made due (a job waiting again after its run) fires the timer at once.
    if (wake == Scheduler_Timer::WAKE_CLOCK_SET)
      s->clockChanged();
    else if (wake == Scheduler_Timer::WAKE_DUE)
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
  // Every change of state or time comes through here.
  refreshDue(job);
}

uint64 SchedulerImpl::dueTime(const ZARN_ScheduledJob* job) {
  const uint16 state = state_of(job);
  if (has_ended(state)) {
    const uint64 since = job->TimeOfLastStateChange.null ? 0 : job->TimeOfLastStateChange.value.usec();
    const uint64 due = since + time_before_removal(job);
    return due == 0 ? 1 : due;
  }
  // A running job is looked at again when its run ends; one being stored
  // once it is.
  if (state != STATE_NEW || m_unsaved.count(job) != 0 || job->ScheduledStartTime.null) return 0;
  return job->ScheduledStartTime.value.usec();
}

void SchedulerImpl::refreshDue(const ZARN_ScheduledJob* job) {
  if (m_members.count(job) == 0) return;
  const uint64 due = dueTime(job);
  std::unordered_map<const ZARN_ScheduledJob*, Due_Order::iterator>::iterator pos = m_duePos.find(job);
  if (pos != m_duePos.end()) {
    if (pos->second->first == due) return;
    m_due.erase(pos->second);
    m_duePos.erase(pos);
  }
  // The table holds its jobs as changeable; the order hands them back so.
  if (due != 0) m_duePos.emplace(job, m_due.emplace(due, const_cast<ZARN_ScheduledJob*>(job)));
}

void SchedulerImpl::tableAdded(ZARN_ScheduledJob* job) {
  m_members.insert(job);
  const std::string id = job->InstanceID.value.str();
  std::pair<std::unordered_map<std::string, ZARN_ScheduledJob*>::iterator, bool> entry = m_byId.emplace(id, job);
  if (!entry.second && entry.first->second != job) {
    // Another job has the same InstanceID (a store edited by hand): the
    // lookup keeps finding the first in table order.
    for (ZARN_ScheduledJob* temp : m_jobs) {
      if (temp->InstanceID.value.str() != id) continue;
      entry.first->second = temp;
      break;
    }
  }
  refreshDue(job);
}

void SchedulerImpl::tableRemoved(const ZARN_ScheduledJob* job) {
  std::unordered_map<const ZARN_ScheduledJob*, Due_Order::iterator>::iterator pos = m_duePos.find(job);
  if (pos != m_duePos.end()) {
    m_due.erase(pos->second);
    m_duePos.erase(pos);
  }
  m_members.erase(job);
  const std::string id = job->InstanceID.value.str();
  std::unordered_map<std::string, ZARN_ScheduledJob*>::iterator entry = m_byId.find(id);
  if (entry == m_byId.end() || entry->second != job) return;
  m_byId.erase(entry);
  for (ZARN_ScheduledJob* temp : m_jobs) {
    if (temp == job || temp->InstanceID.value.str() != id) continue;
    m_byId.emplace(id, temp);
    break;
  }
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
  std::unordered_map<std::string, ZARN_ScheduledJob*>::const_iterator entry = m_byId.find(id.str());
  return entry == m_byId.end() ? nullptr : entry->second;
}

int SchedulerImpl::addJobToSchedule(ZARN_ScheduledJob* job) {
  assert(job);
  {
    Auto_Mutex guard(m_mutex);
    m_jobs.push_back(job);
    // Not due before it is stored: a job whose save fails must never run.
    m_unsaved.insert(job);
    tableAdded(job);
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
      tableRemoved(job);
      break;
    }
    ZARN_ScheduledJob::destroy(job);
  });
  if (!saved) {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The new job could not be stored; it is not scheduled");
    return 1;
  }
  {
    Auto_Mutex guard(m_mutex);
    m_unsaved.erase(job);
    refreshDue(job);
    // Unless a Delete took it meanwhile (which told of that itself).
    if (m_members.count(job) != 0) job_created(*job);
  }
  wakeScheduler();
  return 0;
}

int SchedulerImpl::removeJobFromSchedule(const ZARN_ScheduledJob* job) {
  assert(job);
  return removeJob(job->InstanceID.value, true);
}

int SchedulerImpl::removeJob(const String& id, bool keepUnlessStored, bool killRun) {
  ZARN_ScheduledJob* removed = nullptr;
  size_t index = 0;
  Active_Run active;
  {
    Auto_Mutex guard(m_mutex);
    for (std::vector<ZARN_ScheduledJob*>::iterator it = m_jobs.begin(); it != m_jobs.end(); ++it) {
      ZARN_ScheduledJob* temp = *it;
      assert(temp);
      if (temp->InstanceID.value.equal(id)) {
        index = static_cast<size_t>(it - m_jobs.begin());
        m_jobs.erase(it);
        dropFromListText(temp, index);
        tableRemoved(temp);
        removed = temp;
        // The run's end finds no job any more: what it did goes with it.
        std::unordered_map<const ZARN_ScheduledJob*, Active_Run>::iterator run = m_runs.find(temp);
        if (run != m_runs.end()) {
          active = run->second;
          m_runs.erase(run);
        }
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
    putBack = [this, &removed, index, &active]() {
      Auto_Mutex guard(m_mutex);
      m_jobs.insert(m_jobs.begin() + static_cast<std::ptrdiff_t>(std::min(index, m_jobs.size())), removed);
      tableAdded(removed);
      if (active.run) m_runs[removed] = active;
      active = Active_Run();
      m_listValid = false;
      removed = nullptr;
    };
  }
  const bool saved = save(putBack);
  if (removed != nullptr) {
    Auto_Mutex guard(m_mutex);
    job_deleted(*removed);
  }
  ZARN_ScheduledJob::destroy(removed);
  wakeScheduler();
  if (active.run) {
    if (killRun)
      active.run->kill();
    else
      active.run->terminate();
  }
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

ZARN_ScheduledJob* SchedulerImpl::cloneJob(const String& id, const String* owner) {
  if (!is_initialized()) initialize();
  Auto_Mutex guard(m_mutex);
  const ZARN_ScheduledJob* job = findJob(id);
  if (job == nullptr) return nullptr;
  if (owner != nullptr && (job->Owner.null || !job->Owner.value.equal(*owner))) return nullptr;
  return job->clone();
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

  Datetime now = scheduler_now();
  // Never a time at or before the job's last start: after the clock was set
  // back, a run that happened is not repeated.
  if (!job->StartTime.null && job->StartTime.value.is_timestamp() && job->StartTime.value.usec() >= now.usec()) {
    uint32 year, month, day, hours, minutes, seconds, microseconds;
    sint32 offset;
    job->StartTime.value.get_timestamp(year, month, day, hours, minutes, seconds, microseconds, offset);
    now.set_timestamp(year, month, day, hours, minutes, seconds, microseconds + 1, offset);
  }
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

bool SchedulerImpl::rescheduleJob(const String& id) {
  Auto_Mutex guard(m_mutex);
  ZARN_ScheduledJob* job = findJob(id);
  if (job == nullptr) return false;
  bool changed = false;
  calculateScheduleTime(job, changed);
  return true;
}

bool SchedulerImpl::updateScheduledTimes() {
  Auto_Mutex guard(m_mutex);
  bool changed = false;
  const uint64 now = scheduler_now().usec();
  for (ZARN_ScheduledJob* temp : m_jobs) {
    assert(temp);
    const uint16 state = state_of(temp);
    // Suspended and ended jobs have no next run; a suspended one gets its
    // time again when it is resumed.
    if (state != STATE_NEW && state != STATE_RUNNING) continue;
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

uint64 SchedulerImpl::nextDeadline() {
  Auto_Mutex guard(m_mutex);
  return m_due.empty() ? 0 : m_due.begin()->first;
}

uint64 SchedulerImpl::lastCheckTime() {
  Auto_Mutex guard(m_mutex);
  return m_lastCheckUsec;
}

void SchedulerImpl::clockChanged() {
  ZARN_LOG(ZARN::ZARN_LOG_INFO, "The system clock was set; the run times of all jobs are computed again");
  // What the step made due runs once, as after a restart; then every job
  // gets its next time from the new time, never one that already ran.
  checkScheduledTimes();
  if (updateScheduledTimes()) saveSettings();
}

std::vector<String> SchedulerImpl::jobsToRemove(uint64 now) {
  std::vector<String> due;
  for (Due_Order::const_iterator it = m_due.begin(); it != m_due.end() && it->first <= now; ++it)
    if (has_ended(state_of(it->second))) due.push_back(it->second->InstanceID.value);
  return due;
}

void SchedulerImpl::checkScheduledTimes() {
  // One reading of the clock for the whole look at the table.
  const Datetime now = scheduler_now();
  std::vector<String> expired;
  {
    Auto_Mutex guard(m_mutex);
    expired = jobsToRemove(now.usec());
  }
  for (const String& id : expired) {
    ZARN_LOG(ZARN::ZARN_LOG_INFO, "Removing job with id : " << ZARN::logValue(id.c_str())
                                                            << " from the schedule; its time before removal has passed.");
    // Should the removal not be stored, the next check tries again.
    removeJob(id, true);
  }
  bool ran = false;
  {
    Auto_Mutex guard(m_mutex);
    m_lastCheckUsec = now.usec();
    // The waiting jobs whose time has come, from the front of the due order.
    std::vector<ZARN_ScheduledJob*> due;
    for (Due_Order::const_iterator it = m_due.begin(); it != m_due.end() && it->first <= now.usec(); ++it) {
      ZARN_ScheduledJob* temp = it->second;
      const Property<Datetime>& start = temp->ScheduledStartTime;
      if (start.null || start.value.usec() == 0) continue;
      if (temp->JobState.null || temp->JobState.value != STATE_NEW) continue;
      due.push_back(temp);
    }
    // Each run moves its job to its next time; the others keep theirs.
    for (ZARN_ScheduledJob* temp : due) {
      executeJob(temp);
      bool changed = false;
      calculateScheduleTime(temp, changed);
      ran = true;
    }
  }
  // The runs' start times and next times.
  if (ran) saveSettings();
}

// ---------------------------------------------------------------------------
// Job runs

bool SchedulerImpl::executeJob(ZARN_ScheduledJob* job) {
  Run_Start* start = new (std::nothrow) Run_Start;
  if (start != nullptr) {
    start->id = job->InstanceID.value;
    start->run = std::make_shared<Job_Run>(job->InstanceID.value.str(), job->ObjectPath.value.str(),
                                           job->MethodName.value.str(),
                                           job->Owner.null ? std::string() : job->Owner.value.str());
  }
  run_began();
  Thread thread;
  if (start != nullptr && start_thread(thread, job_execute_command_proc, start) == 0) {
    ZARN_LOG(ZARN::ZARN_LOG_INFO, "Executing job with id : " << ZARN::logValue(job->InstanceID.value.c_str()));
    // The thread records the run's end under the table mutex, which is
    // held here: it finds the run in place.
    Active_Run& active = m_runs[job];
    active.run = start->run;
    active.suspend_after = false;
    const Snapshot before(job);
    const Datetime now = scheduler_now();
    job->JobState.set(STATE_RUNNING);
    job->StartTime.set(now);
    job->TimeOfLastStateChange.set(now);
    job->ElapsedTime.clear();
    job->ErrorCode.clear();
    job->ErrorDescription.clear();
    storeTextChanged(job);
    before.modified(*job);
    return true;
  }
  // The run is skipped: the job waits for its next time.
  ZARN_LOG(ZARN::ZARN_LOG_ERROR, "Unable to create a thread to run job " << ZARN::logValue(job->InstanceID.value.c_str())
                                                                        << "; the run is skipped");
  delete start;
  run_ended();
  job->ErrorCode.set(RUN_NOT_STARTED);
  job->ErrorDescription.set(String("no thread could be started for the run; it was skipped"));
  storeTextChanged(job);
  return false;
}

void* job_execute_command_proc(void* argument) {
  Run_Start* start = static_cast<Run_Start*>(argument);
  assert(start);
  const Job_Run_Outcome outcome = start->run->run();
  SchedulerImpl::getDefaultScheduler()->jobRunEnded(start->id, start->run.get(), outcome);
  delete start;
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
  const Job_Run* run = nullptr;
  Job_Run_Outcome outcome;
  {
    Auto_Mutex guard(m_mutex);
    ZARN_ScheduledJob* temp = findJob(job->InstanceID.value);
    if (temp == nullptr) return;
    std::unordered_map<const ZARN_ScheduledJob*, Active_Run>::iterator it = m_runs.find(temp);
    if (it != m_runs.end()) run = it->second.run.get();
    if (!temp->JobStatus.null) outcome.status = temp->JobStatus.value.str();
  }
  jobRunEnded(job->InstanceID.value, run, outcome);
}

void SchedulerImpl::jobRunEnded(const String& id, const Job_Run* run, const Job_Run_Outcome& outcome) {
  bool remove = false;
  {
    Auto_Mutex guard(m_mutex);
    ZARN_ScheduledJob* temp = findJob(id);
    if (temp == nullptr) return;
    std::unordered_map<const ZARN_ScheduledJob*, Active_Run>::iterator active = m_runs.find(temp);
    const bool current = active != m_runs.end() && active->second.run.get() == run;
    if (!current && run != nullptr) return;  // not this job's run any more
    const Snapshot before(temp);
    bool suspend = false;
    if (active != m_runs.end() && current) {
      suspend = active->second.suspend_after;
      m_runs.erase(active);
    }
    // The outcome of the run, whatever ends the job.
    temp->ElapsedTime.set(Datetime(outcome.elapsed_usec));
    temp->ErrorCode.set(outcome.error_code);
    if (outcome.error_description.empty())
      temp->ErrorDescription.clear();
    else
      temp->ErrorDescription.set(String(outcome.error_description));
    if (outcome.status.empty())
      temp->JobStatus.clear();
    else
      temp->JobStatus.set(String(outcome.status));
    // A job stored without a count runs once, the schema's default.
    const uint32 left = temp->JobRunTimes.null ? 1 : temp->JobRunTimes.value;
    if (left > 1) temp->JobRunTimes.set(left - 1);
    const Datetime now = scheduler_now();
    const uint16 state = state_of(temp);
    if (has_ended(state)) {
      // Terminated or killed while it ran: it stays so, from when that was asked.
    } else if (left == 1) {
      temp->JobState.set(outcome.error_code == RUN_WORKED ? STATE_COMPLETED : STATE_EXCEPTION);
      temp->TimeOfLastStateChange.set(now);
      temp->ScheduledStartTime.clear();
      ZARN_LOG(ZARN::ZARN_LOG_INFO, "The last run of job " << ZARN::logValue(id.c_str())
                                                           << (outcome.error_code == RUN_WORKED ? " worked" : " failed")
                                                           << "; the job has ended.");
    } else {
      temp->JobState.set(suspend ? STATE_SUSPENDED : STATE_NEW);
      temp->TimeOfLastStateChange.set(now);
    }
    storeTextChanged(temp);
    before.modified(*temp);
    remove = has_ended(state_of(temp)) && time_before_removal(temp) == 0;
  }
  if (remove) {
    ZARN_LOG(ZARN::ZARN_LOG_INFO, "Removing job with id : " << ZARN::logValue(id.c_str()) << " from the schedule.");
    // The run happened: the job goes even when its removal cannot be stored.
    removeJob(id, false);
    return;
  }
  // The job waits again, for a time that may have passed meanwhile, or it
  // ended and waits for its removal.
  wakeScheduler();
  // Count, outcome and state reach the store together, so a restart
  // neither repeats the run nor loses what it did.
  if (saveSettings() != 0)
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "The end of a run of job " << ZARN::logValue(id.c_str()) << " could not be stored");
}

// ---------------------------------------------------------------------------
// Job control

uint16 SchedulerImpl::storedState(const ZARN_ScheduledJob* job) {
  const uint16 state = state_of(job);
  if (state != STATE_RUNNING) return state;
  std::unordered_map<const ZARN_ScheduledJob*, Active_Run>::const_iterator it = m_runs.find(job);
  return it != m_runs.end() && it->second.suspend_after ? STATE_SUSPENDED : STATE_NEW;
}

int SchedulerImpl::control(
    const String& id,
    const std::function<int(ZARN_ScheduledJob*, std::function<void()>&, std::function<void()>&)>& change) {
  if (!is_initialized()) initialize();
  std::function<void()> undo;
  std::function<void()> after;
  int result;
  // The job before and after the change, told of once the change is stored
  // when its state changed (a run's start or end tells of itself).
  std::unique_ptr<Snapshot> before;
  std::unique_ptr<Snapshot> changed;
  {
    Auto_Mutex guard(m_mutex);
    ZARN_ScheduledJob* job = findJob(id);
    if (job == nullptr) return CONTROL_NO_SUCH_JOB;
    before.reset(new Snapshot(job));
    result = change(job, undo, after);
    if (!undo) return result;  // nothing changed
    storeTextChanged(job);
    if (before->copy && state_of(before->copy) != state_of(job)) changed.reset(new Snapshot(job));
  }
  const bool stored = save([this, &undo, &id]() {
    Auto_Mutex guard(m_mutex);
    // Only while the job is still the one changed; a job removed meanwhile
    // took the change with it.
    if (ZARN_ScheduledJob* job = findJob(id)) {
      undo();
      storeTextChanged(job);
    }
  });
  if (!stored) {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "A change of job " << ZARN::logValue(id.c_str())
                                       << " could not be stored; the job stays as it was");
    return CONTROL_NOT_STORED;
  }
  if (changed && changed->copy) {
    Auto_Mutex guard(m_mutex);
    before->modified(*changed->copy);
  }
  if (after) after();
  wakeScheduler();
  return result;
}

int SchedulerImpl::startJob(const String& id) {
  bool started = true;
  const int result = control(id, [this, &id, &started](ZARN_ScheduledJob* job, std::function<void()>& undo,
                                             std::function<void()>& after) -> int {
    const uint16 state = state_of(job);
    if (state == STATE_SUSPENDED) {
      // Waits again: the next time from now on; what fell due meanwhile is not caught up.
      const Property<uint16> oldState = job->JobState;
      const Property<Datetime> oldChange = job->TimeOfLastStateChange;
      const Property<Datetime> oldStart = job->ScheduledStartTime;
      job->JobState.set(STATE_NEW);
      job->TimeOfLastStateChange.set(scheduler_now());
      bool changed = false;
      calculateScheduleTime(job, changed);
      undo = [job, oldState, oldChange, oldStart]() {
        job->JobState = oldState;
        job->TimeOfLastStateChange = oldChange;
        job->ScheduledStartTime = oldStart;
      };
      return CONTROL_DONE;
    }
    if (state != STATE_NEW || m_unsaved.count(job) != 0) return CONTROL_REFUSED;
    // Runs now. The run's start is stored first (as it is after a start by
    // the schedule); the thread starts only once it is.
    const Property<Datetime> oldStart = job->StartTime;
    const Property<Datetime> oldChange = job->TimeOfLastStateChange;
    job->StartTime.set(scheduler_now());
    job->TimeOfLastStateChange.set(job->StartTime.value);
    // Not due for the check meanwhile: it is being started.
    m_unsaved.insert(job);
    refreshDue(job);
    undo = [this, job, oldStart, oldChange]() {
      job->StartTime = oldStart;
      job->TimeOfLastStateChange = oldChange;
      m_unsaved.erase(job);
    };
    after = [this, &id, &started]() {
      Auto_Mutex guard(m_mutex);
      ZARN_ScheduledJob* now = findJob(id);
      if (now == nullptr) return;  // deleted meanwhile
      m_unsaved.erase(now);
      refreshDue(now);
      if (state_of(now) != STATE_NEW) return;  // ended or suspended meanwhile
      started = executeJob(now);
    };
    return CONTROL_DONE;
  });
  // A run that could not start leaves the job waiting, and the answer says it failed.
  return result == CONTROL_DONE && !started ? CONTROL_NOT_STORED : result;
}

int SchedulerImpl::suspendJob(const String& id) {
  return control(id, [this](ZARN_ScheduledJob* job, std::function<void()>& undo, std::function<void()>&) -> int {
    const uint16 state = state_of(job);
    if (state == STATE_SUSPENDED) return CONTROL_DONE;
    if (has_ended(state)) return CONTROL_REFUSED;
    if (state == STATE_RUNNING) {
      std::unordered_map<const ZARN_ScheduledJob*, Active_Run>::iterator it = m_runs.find(job);
      if (it == m_runs.end()) return CONTROL_REFUSED;
      const bool old = it->second.suspend_after;
      it->second.suspend_after = true;
      undo = [this, job, old]() {
        std::unordered_map<const ZARN_ScheduledJob*, Active_Run>::iterator run = m_runs.find(job);
        if (run != m_runs.end()) run->second.suspend_after = old;
      };
      return CONTROL_STARTED;
    }
    const Property<uint16> oldState = job->JobState;
    const Property<Datetime> oldChange = job->TimeOfLastStateChange;
    job->JobState.set(STATE_SUSPENDED);
    job->TimeOfLastStateChange.set(scheduler_now());
    undo = [job, oldState, oldChange]() {
      job->JobState = oldState;
      job->TimeOfLastStateChange = oldChange;
    };
    return CONTROL_DONE;
  });
}

int SchedulerImpl::endJob(const String& id, bool kill, bool remove) {
  bool removeNow = false;
  const int result = control(id, [this, kill, remove, &removeNow](ZARN_ScheduledJob* job, std::function<void()>& undo,
                                                                  std::function<void()>& after) -> int {
    const uint16 state = state_of(job);
    if (has_ended(state)) return CONTROL_REFUSED;
    std::shared_ptr<Job_Run> run;
    std::unordered_map<const ZARN_ScheduledJob*, Active_Run>::iterator it = m_runs.find(job);
    if (it != m_runs.end()) run = it->second.run;
    if (remove || time_before_removal(job) == 0) {
      // Removed at once: removeJob stores it and ends the run.
      removeNow = true;
      return run ? CONTROL_STARTED : CONTROL_DONE;
    }
    const Property<uint16> oldState = job->JobState;
    const Property<Datetime> oldChange = job->TimeOfLastStateChange;
    const Property<Datetime> oldStart = job->ScheduledStartTime;
    const bool oldSuspend = it != m_runs.end() && it->second.suspend_after;
    job->JobState.set(kill ? STATE_KILLED : STATE_TERMINATED);
    job->TimeOfLastStateChange.set(scheduler_now());
    job->ScheduledStartTime.clear();
    if (it != m_runs.end()) it->second.suspend_after = false;
    undo = [this, job, oldState, oldChange, oldStart, oldSuspend]() {
      job->JobState = oldState;
      job->TimeOfLastStateChange = oldChange;
      job->ScheduledStartTime = oldStart;
      std::unordered_map<const ZARN_ScheduledJob*, Active_Run>::iterator active = m_runs.find(job);
      if (active != m_runs.end())
        active->second.suspend_after = oldSuspend;
      else if (state_of(job) == STATE_RUNNING)
        job->JobState.set(STATE_NEW);  // the run ended meanwhile: the job waits again
    };
    if (run) {
      after = [run, kill]() {
        if (kill)
          run->kill();
        else
          run->terminate();
      };
      return CONTROL_STARTED;
    }
    return CONTROL_DONE;
  });
  if (!removeNow) return result;
  switch (removeJob(id, true, kill)) {
    case 0:
      return result;
    case 1:
      return CONTROL_NO_SUCH_JOB;
    default:
      return CONTROL_NOT_STORED;
  }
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
  if (it == m_storeTexts.end()) it = m_storeTexts.emplace(job, encode_job(*job, storedState(job))).first;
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
  for (ZARN_ScheduledJob* job : decoded.jobs) tableAdded(job);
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
