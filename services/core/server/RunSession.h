// The session a job's run logs in with: each run of a job that has an owner
// gets a fresh session of the owner, so the method-invocation tool calls the
// broker as the owner and the broker grants the call the owner's rights, no
// more. The token reaches the tool through a pipe the tool inherits as
// descriptor kRunTokenFd; it is never on a command line, in an environment,
// a log, the job's status or the job store.
//
// The session lives as long as the object: it ends when the run ends,
// however it ends (done, time limit, Terminate or Kill, the host stopping).
// A run session's file is marked as one (it holds "zarn job run PID"), so
// that what a process that died during a run left is found and removed when
// the scheduler next starts (removeLeftoverRunSessions).
#ifndef ZARN_CORE_SERVER_RUNSESSION_H
#define ZARN_CORE_SERVER_RUNSESSION_H

#include <string>

namespace cimple {

// The descriptor number the tool reads the token from (--password-fd).
constexpr int kRunTokenFd = 3;

class Run_Session {
 public:
  // Makes a session of `owner` in the process's session store.
  explicit Run_Session(const std::string& owner);
  ~Run_Session();  // ends the session and closes the pipe
  Run_Session(const Run_Session&) = delete;
  Run_Session& operator=(const Run_Session&) = delete;

  // False when no session or no pipe could be made (then nothing is left).
  bool ok() const { return m_fd >= 0; }
  // The read end of a pipe that holds the token and a line end, close-on-exec
  // and numbered above kRunTokenFd, for the tool's descriptor kRunTokenFd.
  int tokenFd() const { return m_fd; }

 private:
  std::string m_owner;
  std::string m_token;
  int m_fd = -1;
};

// Removes the run sessions that runs of processes which are gone (or of
// this very process, which has no run yet when this is called) left behind;
// every other session stays. Returns how many it removed.
int removeLeftoverRunSessions();

}  // namespace cimple

#endif
