// One run of a scheduled job: the method-invocation tool in a process group
// of its own, under the run time limit (job_run_timeout), its output kept
// within job_output_limit, and the outcome a user reads from the job
// afterwards. A user's Terminate or Kill ends it from another thread.
//
// A job with an owner runs as the owner: the tool logs in with a session
// made for the run (RunSession.h); a job without one runs as the tool's
// configured cim_user. What the tool prints goes to the outcome only; the
// log says which job ran, how it ended and how many bytes it printed.
//
// The scheduler keeps the table and decides when a job runs; this unit only
// runs it and says how it went. It takes no lock of the scheduler's.
#ifndef ZARN_CORE_SERVER_JOBRUN_H
#define ZARN_CORE_SERVER_JOBRUN_H

#include <cimple/cimple.h>
#include <zarn/LimitedCommand.h>

#include <atomic>
#include <string>

namespace cimple {

// ErrorCode of a run: 0 when the tool exited 0, the tool's exit status
// (1..255) when it failed, and these when the run did not end of itself.
enum Job_Run_Code : uint16 {
  RUN_WORKED = 0,
  RUN_TIMED_OUT = 256,      // ended at job_run_timeout
  RUN_TERMINATED = 257,     // ended by RequestStateChange(4 Terminate), or by Delete
  RUN_KILLED = 258,         // ended by RequestStateChange(5 Kill) or KillJob
  RUN_NOT_STARTED = 259,    // the tool could not be started
  RUN_ENDED_BY_HOST = 260,  // ended because the module was unloaded or the host stopped
  RUN_SIGNALLED = 261       // the tool was ended by a signal from elsewhere
};

// How a run went.
struct Job_Run_Outcome {
  uint64 elapsed_usec = 0;
  // The output, within job_output_limit; for a run that did not end of
  // itself, a sentence saying so comes first.
  std::string status;
  uint16 error_code = RUN_WORKED;
  // One line saying why; empty after a run that worked.
  std::string error_description;
};

class Job_Run {
 public:
  // `id` names the job in the log; `owner` is the job's Owner (empty: none).
  Job_Run(const std::string& id, const std::string& object_path, const std::string& method_name,
          const std::string& owner = std::string());
  Job_Run(const Job_Run&) = delete;
  Job_Run& operator=(const Job_Run&) = delete;

  // Runs the tool to its end, on the calling thread.
  Job_Run_Outcome run();

  // Ends the run from another thread, or ends it as soon as it starts when
  // it has not yet: terminate as at the time limit (SIGTERM to the process
  // group, SIGKILL after kJobRunKillGrace), kill with SIGKILL at once. A
  // kill after a terminate only hastens it.
  void terminate();
  void kill();

 private:
  std::string m_id;
  std::string m_command;
  std::string m_owner;
  ZARN::Util::CommandStopper m_stopper;
  std::atomic<uint16> m_endedBy{RUN_WORKED};
};

// The line that says why a tool failed, from its output: its first line of
// the form "KIND: message" (how the stack's tools report a failure, e.g.
// "CIM_ERR_NOT_FOUND: no such instance"), else its last non-empty line,
// else a sentence with the exit status. At most 512 bytes.
std::string failure_line(const std::string& output, int exit_status);

}  // namespace cimple

#endif
