// The job scheduler: the table of scheduled jobs, the scheduling thread that
// starts due jobs and removes ended ones, the run threads, the job control
// a user asks for, and the job store kept in the "core" service's
// configuration. A run itself (the tool, its output, its outcome, its end at
// a user's request) is a Job_Run (JobRun.h).
//
// Job states: 2 waiting for its next time, 4 a run in progress, 5
// suspended, and after the end 7 (the last run worked), 10 (it failed), 8
// (terminated) and 9 (killed); an ended job stays for its TimeBeforeRemoval
// after TimeOfLastStateChange, then the scheduling thread removes it.
//
// The scheduling thread sleeps until the next deadline (nextDeadline: a due
// run or a removal) on the process's Scheduler_Timer; a Create, a Delete,
// the end of a run, a state change, a start or stop, and a change of the
// wall clock wake it earlier. Idle, it does not wake at all.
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
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "JobRun.h"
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
  // Asks the scheduling thread to end and wakes it; does not wait.
  // 0 when a thread runs, -1 otherwise.
  int stopScheduler();
  // Whether the scheduling thread runs and no stop is pending.
  static bool isRunning();
  // Ends the runs still in progress (their process groups get SIGTERM, then
  // SIGKILL), as when the module is unloaded, and waits (at most 5 s) until
  // every run thread has recorded its run's end.
  static void endRuns();
  // Creates the scheduling thread.
  void scheduleJob();

  // What the job control calls answer (the values of RequestStateChange).
  enum Control_Result {
    CONTROL_DONE = 0,
    CONTROL_NOT_STORED = 4,    // the change could not be stored: nothing changed
    CONTROL_STARTED = 4096,    // a run is in progress: the change completes or is completed at its end
    CONTROL_REFUSED = 4097,    // makes no sense in the job's state: nothing changed
    CONTROL_NO_SUCH_JOB = -1
  };
  // Start: a suspended job waits again, its next time computed from now; a
  // waiting job runs now, once, counted as one of its runs, its next time
  // kept. Refused for a running or ended job.
  int startJob(const String& id);
  // Suspend: a waiting job becomes suspended (nothing runs, nothing is
  // caught up later); a running one is suspended when its run ends
  // (CONTROL_STARTED). Done at once for a suspended job; refused for an
  // ended one.
  int suspendJob(const String& id);
  // Terminate (kill false) or Kill: the job ends as Terminated (8) or
  // Killed (9) and stays for its TimeBeforeRemoval, or goes at once when
  // `remove` (KillJob's DeleteOnKill) or when that is zero. A run in
  // progress gets SIGTERM (SIGKILL after the grace) or SIGKILL at once; the
  // answer is then CONTROL_STARTED, and the run's outcome is kept when it
  // has gone. Refused for an ended job.
  int endJob(const String& id, bool kill, bool remove);

  // Takes ownership of `job`, computes its run time and saves the store. 0
  // when stored; otherwise 1, and the job is gone again (freed, never run).
  int addJobToSchedule(ZARN_ScheduledJob* job);
  // Removes and frees the first job with `job`'s InstanceID and saves: 0 when
  // done, 1 when no job has that InstanceID (nothing is written), 2 when the
  // removal could not be stored (the job stays where it was). A run in
  // progress is ended as by Terminate once the removal is stored.
  int removeJobFromSchedule(const ZARN_ScheduledJob* job);
  // Hands a clone of every job, in table order, to `handler`. 1 for a null handler.
  int populateInstances(Enum_Instances_Handler<ZARN_ScheduledJob>* handler);
  // The same for the jobs whose Owner is `owner` only.
  int populateInstances(Enum_Instances_Handler<ZARN_ScheduledJob>* handler, const String& owner);
  // A clone of the job with that InstanceID, for GetInstance: null when
  // there is none, or when `owner` is given and the job's Owner is not that
  // (a job the caller cannot see in the enumeration). The caller owns it.
  ZARN_ScheduledJob* cloneJob(const String& id, const String* owner);
  // Whether a job has that InstanceID, and its Owner (empty when it has none).
  bool ownerOf(const String& id, std::string& owner);
  // "ZARN_ScheduledJob:" and the next number of the counter.
  String getUniqueInstanceID();

  // Sets `job`'s ScheduledStartTime to its next run time from the current time
  // (or clears it when there is none) and returns the microseconds until then,
  // 0 when no time was found. `changed` is set when the property changed.
  // Called with the table mutex held.
  unsigned long long calculateScheduleTime(ZARN_ScheduledJob* job, bool& changed);
  // Recomputes the next time of the job `id` alone, and its place in the due
  // order, as the check does for each job it starts (the others keep
  // theirs). False when there is no such job.
  bool rescheduleJob(const String& id);
  // Recomputes every job; true when a ScheduledStartTime changed.
  bool updateScheduledTimes();
  // The check the scheduling thread makes at a deadline: removes every ended
  // job whose TimeBeforeRemoval has passed, starts every waiting job whose
  // time has come, recomputes the next times of the jobs it started and saves.
  void checkScheduledTimes();
  // When the scheduling thread next has something to do: the earliest
  // ScheduledStartTime of a waiting job or removal time of an ended one
  // (microseconds since the epoch), 0 when there is none.
  uint64 nextDeadline();
  // The instant the last check looked for due jobs.
  uint64 lastCheckTime();
  // After the wall clock was set: runs what became due, once, and recomputes
  // every job's next time from the new time.
  void clockChanged();
  // Wakes the scheduling thread to look at the table again.
  static void wakeScheduler();

  // Starts a run of `job` on a thread of its own (table mutex held); the
  // job is then in state 4 with its StartTime. False when no thread could
  // be started: the job is left as it was, with ErrorCode 259.
  bool executeJob(ZARN_ScheduledJob* job);
  // Sets the JobStatus of the table's job with `job`'s InstanceID.
  void updateJobStatus(const ZARN_ScheduledJob* job, const std::string& text);
  // Counts the end of a run that worked of the table's job with `job`'s
  // InstanceID, as jobRunEnded does.
  void jobRunFinishHandle(const ZARN_ScheduledJob* job);
  // Records the end of `run` of the job `id`: its outcome, the count of
  // runs, and the job's next state (waiting, suspended when asked while it
  // ran, and after the last run Completed or Exception, removed at once
  // when its TimeBeforeRemoval is zero), then saves. Nothing when the job
  // is gone or the run is no longer its run.
  void jobRunEnded(const String& id, const Job_Run* run, const Job_Run_Outcome& outcome);

  int loadSettings();
  // 0 when the store holds the current table, 1 when the write failed.
  int saveSettings();
  // The "jobList" text of the table.
  std::string createSettingsFromJobs();
  // Appends the jobs of a "jobList" text to the table.
  void createJobsFromSettings(const std::string& text);

  // The longest the scheduling thread sleeps, 0 (the default) for no limit:
  // it sleeps until the next deadline or a change. Tests may shorten it.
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
  int removeJob(const String& id, bool keepUnlessStored, bool killRun = false);
  // The ended jobs whose TimeBeforeRemoval has passed at `now`; table mutex.
  std::vector<String> jobsToRemove(uint64 now);
  // The state written to the store for `job`: a running job is stored as
  // waiting, or as suspended when it is to be suspended at the run's end.
  uint16 storedState(const ZARN_ScheduledJob* job);
  // Applies a change to the job `id` under the table mutex and stores it:
  // `change` returns a control result and may set `undo`, which takes the
  // change back when it cannot be stored (then CONTROL_NOT_STORED), and
  // `after`, which runs once it is stored, outside the table mutex.
  int control(const String& id,
              const std::function<int(ZARN_ScheduledJob*, std::function<void()>&, std::function<void()>&)>& change);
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
  // Bookkeeping beside the table (table mutex): the first job with each
  // InstanceID, and the jobs by the instant the scheduling thread must look
  // at them (dueTime), so that neither a lookup nor the check walks the table.
  std::unordered_map<std::string, ZARN_ScheduledJob*> m_byId;
  typedef std::multimap<uint64, ZARN_ScheduledJob*> Due_Order;
  Due_Order m_due;
  std::unordered_map<const ZARN_ScheduledJob*, Due_Order::iterator> m_duePos;
  std::unordered_set<const ZARN_ScheduledJob*> m_members;
  // When the thread must look at `job`: a waiting job that is stored at its
  // ScheduledStartTime, an ended one at its removal time; 0 for none (a
  // running or suspended job, one without a time, one not stored yet).
  uint64 dueTime(const ZARN_ScheduledJob* job);
  // Puts `job` in its place in the due order after a change; table mutex.
  void refreshDue(const ZARN_ScheduledJob* job);
  // Enters a job that joined the table into the bookkeeping, or takes out
  // one that left it (before it is freed); table mutex.
  void tableAdded(ZARN_ScheduledJob* job);
  void tableRemoved(const ZARN_ScheduledJob* job);
  // The run in progress of each job that has one, and whether the job is to
  // be suspended when it ends (table mutex).
  struct Active_Run {
    std::shared_ptr<Job_Run> run;
    bool suspend_after = false;
  };
  std::unordered_map<const ZARN_ScheduledJob*, Active_Run> m_runs;
  // Jobs added whose first save has not returned yet; the check leaves them
  // alone (table mutex).
  std::unordered_set<const ZARN_ScheduledJob*> m_unsaved;
  Mutex m_mutex;
  bool m_initialized;
  // The instant the last check looked for due jobs (table mutex). A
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
// Body of a run thread; the argument is its Run_Start (SchedulerImpl.cpp),
// which it frees.
void* job_execute_command_proc(void* start);

}  // namespace cimple

#endif
