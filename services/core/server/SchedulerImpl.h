// The job scheduler: the table of scheduled jobs, the scheduling thread that
// starts due jobs, the run threads, and the job store kept in the "core"
// service's configuration.
//
// There is one scheduler per process (getDefaultScheduler). The providers keep
// no state and call it from broker threads, several at once.
//
// Locks: the table mutex (recursive, one per scheduler) guards the job table
// and every property of every job in it; the static jobThreadMutex (recursive)
// guards starting the scheduling thread and the stop request. The two are
// never held together. Saves of the store are serialised by a lock of their
// own, taken before the table mutex and never while it is held; the service's
// property lock is only ever taken inside its calls.
#ifndef ZARN_CORE_SCHEDULERIMPL_H
#define ZARN_CORE_SCHEDULERIMPL_H

#include <cimple/cimple.h>
#include <zarn/ServiceProvider.h>

#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ZARN_ScheduledJob.h"

// The service "core"; its properties "uniqueId" and "jobList" are the job store.
extern ZARN::ServiceProvider g_coreService;

namespace cimple {

class SchedulerImpl {
 public:
  // How a thread is started: cimple::Thread::create_detached unless a test
  // replaces it to make the start fail.
  typedef int (*Thread_Starter)(Thread& thread, void* (*proc)(void*), void* argument);

  // The scheduler of the process, made (store loaded, missed runs caught up,
  // scheduling thread started) on the first call.
  static SchedulerImpl* getDefaultScheduler();

  // Tear-down, for tests and for a host that unloads the module anyway: ends
  // the scheduling thread, waits for every run thread and frees the scheduler
  // and its jobs. The next getDefaultScheduler() makes a new one from the
  // store, as a restarted process would. Must not race with other calls.
  static void destroyDefaultScheduler();

  SchedulerImpl();
  ~SchedulerImpl();
  SchedulerImpl(const SchedulerImpl&) = delete;
  SchedulerImpl& operator=(const SchedulerImpl&) = delete;

  // Loads the store, runs once every job whose time passed while the process
  // was down, recomputes all run times and starts the scheduling thread.
  int initialize();
  bool is_initialized();

  // Starts the scheduling thread unless one runs; a stop the running thread
  // has not seen yet is withdrawn. 1 when not initialised, else 0.
  int startScheduler();
  // Asks the scheduling thread to end at its next wake-up; does not wait.
  // 0 when a thread runs, -1 otherwise.
  int stopScheduler();
  // Whether the scheduling thread runs and no stop is pending.
  static bool isRunning();
  // Ends the runs still in progress (their process groups get SIGTERM, then
  // SIGKILL), as when the module is unloaded, and waits a little for them to
  // record their end.
  static void endRuns();
  // Creates the scheduling thread.
  void scheduleJob();

  // Takes ownership of `job`, computes its run time and saves the store. 0
  // when stored; otherwise 1, and the job is gone again (freed, never run).
  int addJobToSchedule(ZARN_ScheduledJob* job);
  // Removes and frees the first job with `job`'s InstanceID and saves: 0 when
  // done, 1 when no job has that InstanceID (nothing is written), 2 when the
  // removal could not be stored (the job stays where it was).
  int removeJobFromSchedule(const ZARN_ScheduledJob* job);
  // Hands a clone of every job, in table order, to `handler`. 1 for a null handler.
  int populateInstances(Enum_Instances_Handler<ZARN_ScheduledJob>* handler);
  // The same for the jobs whose Owner is `owner` only.
  int populateInstances(Enum_Instances_Handler<ZARN_ScheduledJob>* handler, const String& owner);
  // Whether a job has that InstanceID, and its Owner (empty when it has none).
  bool ownerOf(const String& id, std::string& owner);
  // "ZARN_ScheduledJob:" and the next number of the counter.
  String getUniqueInstanceID();

  // Sets `job`'s ScheduledStartTime to its next run time from the current time
  // (or clears it when there is none) and returns the microseconds until then,
  // 0 when no time was found. `changed` is set when the property changed.
  // Called with the table mutex held.
  unsigned long long calculateScheduleTime(ZARN_ScheduledJob* job, bool& changed);
  // Recomputes every job; true when a ScheduledStartTime changed.
  bool updateScheduledTimes();
  // The periodic check: starts every waiting job whose time has passed, then
  // recomputes all times and saves when one changed.
  void checkScheduledTimes();

  // Starts a run thread on a copy of `job` (table mutex held, job in state 4).
  void executeJob(ZARN_ScheduledJob* job);
  // Sets the JobStatus of the table's job with `job`'s InstanceID.
  void updateJobStatus(const ZARN_ScheduledJob* job, const std::string& text);
  // Counts the end of a run of the table's job with `job`'s InstanceID: after
  // the last run the job is removed, otherwise it waits again.
  void jobRunFinishHandle(const ZARN_ScheduledJob* job);

  int loadSettings();
  // 0 when the store holds the current table, 1 when the write failed.
  int saveSettings();
  // The "jobList" text of the table.
  std::string createSettingsFromJobs();
  // Appends the jobs of a "jobList" text to the table.
  void createJobsFromSettings(const std::string& text);

  // The pause between two periodic checks, 5 seconds. Tests shorten it.
  static void setCheckInterval(uint64 usec);
  static uint64 checkInterval();
  // Replaces the way threads are started (null restores the framework's).
  static void setThreadStarter(Thread_Starter starter);

  static Thread schedThread;
  static Mutex jobThreadMutex;
  static Atomic_Counter threadValid;
  static bool interrupted;
  static unsigned long jobCount;

 private:
  // Writes the store. When the write fails, `undo` (if any) runs before any
  // other save can write the change it takes back. True when stored.
  bool save(const std::function<void()>& undo);
  // Takes the job out of the table and saves; `keepUnlessStored` puts it
  // back when the save fails. Results as removeJobFromSchedule.
  int removeJob(const String& id, bool keepUnlessStored);
  // Hands out clones of the jobs of `owner`, or of all jobs without one.
  int handOut(Enum_Instances_Handler<ZARN_ScheduledJob>* handler, const String* owner);
  // The first job with that InstanceID; table mutex held.
  ZARN_ScheduledJob* findJob(const String& id);
  // Forgets the stored text of a job whose stored properties changed, or
  // that leaves the table; table mutex held.
  void storeTextChanged(const ZARN_ScheduledJob* job);
  // After loading: raises jobCount above the number of every loaded job whose
  // InstanceID has the form this scheduler hands out, so that no new job gets
  // the identifier of a stored one (a store without its counter, or one edited
  // by hand); logs a WARN when it does.
  void keepIdentifiersAheadOfTheTable();
  // Keeps a "jobList" text that could not be read completely where an
  // operator finds it, before the next save replaces it.
  void setAsideStore(const std::string& text, const std::string& problem, size_t loaded);

  std::vector<ZARN_ScheduledJob*> m_jobs;
  // Jobs added whose first save has not returned yet; the check leaves them
  // alone (table mutex).
  std::unordered_set<const ZARN_ScheduledJob*> m_unsaved;
  Mutex m_mutex;
  bool m_initialized;
  // The instant the last periodic check looked for due jobs (table mutex). A
  // job that fell due after it waits for the next check: recomputing its time
  // would move it to its next period, and the run would be lost.
  uint64 m_lastCheckUsec;
  // Forgets the kept text of `job`, which was at `index` of the table before
  // its removal, and takes it out of the list text; table mutex held.
  void dropFromListText(const ZARN_ScheduledJob* job, size_t index);
  // The store text of `job`, made now unless kept; table mutex held.
  const std::string& storeText(const ZARN_ScheduledJob* job);

  // The store text of each job of the table as last written, so that a save
  // only makes the texts of jobs that changed (table mutex).
  std::unordered_map<const ZARN_ScheduledJob*, std::string> m_storeTexts;
  // The "jobList" text last made, of the first m_listJobs jobs of the table,
  // while m_listValid: a save after a Create only appends the new job's text
  // instead of joining the whole table again, and the removal of the job
  // added last only cuts its text off (table mutex). A change to a job whose
  // text is kept, or the removal of another, makes it invalid.
  std::string m_listText;
  size_t m_listJobs;
  bool m_listValid;

  // Save requests are numbered under the table mutex; a save writes a state
  // that contains every request numbered before it was built, so a request
  // whose number is already written needs no write of its own.
  std::mutex m_saveMutex;
  uint64 m_saveRequests;  // table mutex
  uint64 m_savedRequest;  // m_saveMutex
};

// Body of the scheduling thread; the argument is the scheduler.
void* job_process_thread_proc(void* scheduler);
// Body of a run thread; the argument is its copy of the job, which it frees.
void* job_execute_command_proc(void* copy);

}  // namespace cimple

#endif
