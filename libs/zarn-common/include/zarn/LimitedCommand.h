// Running a shell command under a time limit.
//
// The command runs in a process group of its own, so that when its time is up
// (or the process that started it goes away) everything it started can be
// ended with it, not only the shell: a tool that hangs must neither keep its
// caller waiting for good nor outlive it.
//
// None of these throws; they report by their result (and ERROR log lines).
#ifndef ZARN_LIMITEDCOMMAND_H
#define ZARN_LIMITEDCOMMAND_H

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "zarn/BoundedOutput.h"

namespace ZARN {
namespace Util {

struct LimitedCommandResult {
  int status = -1;        // the raw wait status of the shell (as execute() gives), -1 when it could not be started
  bool timedOut = false;  // the time limit passed and the command's process group was ended
  bool ended = false;     // ended from outside by endLimitedCommands()
  bool stopped = false;   // ended by its CommandStopper
  bool started = false;   // the shell was started (false: status is -1 and nothing ran)
};

// Lets another thread end one executeLimited command, e.g. at a user's
// request. Pass it to executeLimited; it may be stopped before, while or
// after the command runs. Must outlive the executeLimited call.
class CommandStopper {
 public:
  CommandStopper() = default;
  CommandStopper(const CommandStopper&) = delete;
  CommandStopper& operator=(const CommandStopper&) = delete;

  // Ends the command's process group: SIGTERM now and SIGKILL `grace` later
  // (a zero grace: SIGKILL at once); a second call may only shorten the
  // grace. Before the command starts, it is ended as soon as it has started.
  // False when the command had already ended of itself.
  bool stop(std::chrono::milliseconds grace);

 private:
  friend struct StopperAccess;
  // All guarded by the registry of running commands.
  uint64_t m_run = 0;  // the running command's id, 0 when none
  bool m_requested = false;
  std::chrono::milliseconds m_grace{0};
  bool m_over = false;  // its command has ended
};

// Runs `command` under /bin/sh -c in a process group of its own, collecting its
// whole standard output into `output` (cleared first; stdin /dev/null, stderr
// the caller's). When `limit` passes before the command ends, the whole group
// gets SIGTERM and, if anything of it is still there `grace` later, SIGKILL;
// the call returns once the shell is reaped and the output read (it never
// blocks on a grandchild that keeps the pipe open after the limit). A zero
// limit means no limit.
// The shell starts with no signal blocked and SIGTERM and SIGPIPE at their
// default actions, whatever the calling thread has. A process that leaves the
// group (setsid) is beyond reach: it is not ended, and once the limit has
// passed the call no longer waits for the output it may hold open.
LimitedCommandResult executeLimited(const std::string& command, std::string& output,
                                    std::chrono::milliseconds limit,
                                    std::chrono::milliseconds grace = std::chrono::seconds(10));

// The descriptor number a passed descriptor has in the command.
constexpr int kPassedDescriptor = 3;

// The same, keeping at most output.limit() bytes of what the command
// prints (see BoundedOutput): the rest is never held in memory. `stopper`
// (optional) can end the command from another thread; the result then says
// `stopped`. `passedFd` (optional, above kPassedDescriptor, close-on-exec in
// this process) is given to the shell as descriptor kPassedDescriptor and to
// no other child: a way to hand the command a secret (a pipe holding it)
// that no command line, environment or file shows.
LimitedCommandResult executeLimited(const std::string& command, BoundedOutput& output,
                                    std::chrono::milliseconds limit, std::chrono::milliseconds grace,
                                    CommandStopper* stopper = nullptr, int passedFd = -1);

// Ends every executeLimited command still running in this process the same
// way (SIGTERM to each group at once, SIGKILL to what remains `grace` later),
// and returns when they are all gone (their executeLimited calls then return
// with `ended` set) or after grace plus a short margin. Returns how many it ended.
// A command already being ended for its limit keeps `timedOut` and is not
// counted, but it gets SIGKILL no later than `grace` from now and is waited for
// as well; a command that has just ended of itself is left alone.
size_t endLimitedCommands(std::chrono::milliseconds grace = std::chrono::seconds(10));

}  // namespace Util
}  // namespace ZARN

#endif
