#include "zarn/LimitedCommand.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <list>
#include <mutex>
#include <vector>

#include "zarn/Logging.h"

extern char** environ;

namespace ZARN {
namespace Util {

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How long a run waits, once its group has had SIGKILL, for the group to be
// gone before it returns anyway: members that are zombies of another parent,
// or that belong to another user, never leave it in time.
constexpr milliseconds kKillSettle{250};

// What endLimitedCommands allows beyond the grace for the runs to return.
constexpr milliseconds kEndMargin{1000};

// The longest pause between two looks at something no descriptor reports
// (the shell's exit after the end of its output, the group's last member).
constexpr milliseconds kLongestTick{50};

Clock::time_point later(Clock::time_point from, milliseconds span) {
  if (span <= milliseconds::zero()) return from;
  // Saturates: a limit too far away to be written is no limit.
  const auto room = std::chrono::duration_cast<milliseconds>(Clock::time_point::max() - from);
  if (span >= room) return Clock::time_point::max();
  return from + span;
}

enum class Cause { None, Limit, Outside, Stopped };

// Where the output goes.
typedef std::function<void(const char*, size_t)> Sink;

// One executeLimited call while it runs. Every field is guarded by the
// registry's mutex.
struct Run {
  uint64_t id = 0;
  pid_t group = -1;  // the shell's pid, which is its group's id; -1 until started
  int wakeFd = -1;   // write end of the pipe that wakes the call's poll()
  Cause cause = Cause::None;
  Clock::time_point killAt = Clock::time_point::max();
  bool termSent = false;
  bool finished = false;  // ended of itself: nothing more to end or wait for
};

struct Registry {
  std::mutex mutex;
  std::condition_variable finished;
  std::list<Run*> runs;
  uint64_t nextId = 1;
};

Registry& registry() {
  // Never destroyed: a run thread or an unloading module may still use it
  // while static objects are torn down.
  static Registry* instance = new Registry;
  return *instance;
}

// A group id of 0 or 1 would signal our own group or every process.
void signalGroup(pid_t group, int signal) {
  if (group > 1) kill(-group, signal);
}

// Ends `run`'s group with SIGTERM, once. Called with the registry's mutex held.
void sendTerm(Run& run) {
  if (run.termSent || run.group <= 1) return;
  signalGroup(run.group, SIGTERM);
  run.termSent = true;
}

void wake(const Run& run) {
  if (run.wakeFd < 0) return;
  const char byte = 0;
  // A full pipe already holds a wake-up.
  while (write(run.wakeFd, &byte, 1) < 0 && errno == EINTR) {
  }
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// Both ends close-on-exec, so children that other threads start never hold
// them; the read end does not block.
bool makePipe(int fds[2]) {
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  if (fcntl(fds[0], F_SETFL, O_NONBLOCK) != 0) {
    closeFd(fds[0]);
    closeFd(fds[1]);
    return false;
  }
  return true;
}

// Reads what `fd` has now, but no more than a round's worth: a command that
// writes faster than we read must not keep us from its deadline. Returns
// false at the end of the data (or on an error, which ends it as well).
bool readAvailable(int fd, const Sink& output) {
  constexpr int kReadsPerRound = 64;
  char buffer[16384];
  for (int reads = 0; reads < kReadsPerRound; ++reads) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0) {
      output(buffer, static_cast<size_t>(got));
      continue;
    }
    if (got == 0) return false;
    if (errno == EINTR) continue;
    return errno == EAGAIN || errno == EWOULDBLOCK;
  }
  return true;
}

void drain(int fd) {
  char buffer[64];
  for (;;) {
    const ssize_t got = read(fd, buffer, sizeof buffer);
    if (got > 0 || (got < 0 && errno == EINTR)) continue;
    return;
  }
}

// Whether a process of `group` still runs, by the process table. Zombies do
// not count: where the init process does not reap orphans (many containers)
// the ended members of the group stay there as zombies for good.
bool livingMemberListed(pid_t group) {
  DIR* processes = opendir("/proc");
  if (processes == nullptr) return true;  // cannot tell: assume the worst
  bool living = false;
  while (!living) {
    const struct dirent* entry = readdir(processes);
    if (entry == nullptr) break;
    if (entry->d_name[0] < '1' || entry->d_name[0] > '9') continue;
    const std::string path = std::string(entry->d_name) + "/stat";
    const int fd = openat(dirfd(processes), path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) continue;  // it ended meanwhile
    char text[512];
    const ssize_t got = read(fd, text, sizeof text - 1);
    close(fd);
    if (got <= 0) continue;
    text[got] = '\0';
    // "pid (name) state ppid pgrp ...": the name may hold anything, even ")".
    const char* afterName = std::strrchr(text, ')');
    char state = 0;
    int parent = 0;
    int memberOf = 0;
    if (afterName == nullptr || std::sscanf(afterName + 1, " %c %d %d", &state, &parent, &memberOf) != 3)
      continue;
    living = memberOf == group && state != 'Z' && state != 'X';
  }
  closedir(processes);
  return living;
}

// Whether nothing of the group is left that could still do anything.
bool groupGone(pid_t group) {
  if (group <= 1) return true;
  if (kill(-group, 0) != 0 && errno == ESRCH) return true;
  return !livingMemberListed(group);
}

// Starts /bin/sh -c `command` as the leader of a new process group, standard
// output into `outputFd`, standard input from /dev/null, and `passedFd` (when
// not -1) as descriptor kPassedDescriptor. posix_spawn does the child's part
// before the exec without running any code of ours there.
pid_t startShell(const std::string& command, int outputFd, int passedFd) {
  posix_spawnattr_t attributes;
  if (posix_spawnattr_init(&attributes) != 0) return -1;
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) {
    posix_spawnattr_destroy(&attributes);
    return -1;
  }
  // The caller's thread may block or ignore signals (hosts often handle them
  // on one thread, and ignore SIGPIPE): the command must still end on SIGTERM
  // and behave in a pipeline as it does under a terminal's shell.
  sigset_t none;
  sigemptyset(&none);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  bool ready = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                         POSIX_SPAWN_SETSIGDEF) == 0 &&
               posix_spawnattr_setpgroup(&attributes, 0) == 0 &&
               posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
               posix_spawnattr_setsigdefault(&attributes, &defaults) == 0 &&
               // The output first: should the pipe have got descriptor 0,
               // opening /dev/null there must not close it before the copy.
               posix_spawn_file_actions_adddup2(&actions, outputFd, STDOUT_FILENO) == 0 &&
               posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
               // Last, so that the copies above have read whatever it replaces.
               (passedFd < 0 || posix_spawn_file_actions_adddup2(&actions, passedFd, kPassedDescriptor) == 0);
  pid_t pid = -1;
  if (ready) {
    char shell[] = "/bin/sh";
    char dashC[] = "-c";
    std::vector<char> text(command.begin(), command.end());
    text.push_back('\0');
    char* const argv[] = {shell, dashC, text.data(), nullptr};
    if (posix_spawn(&pid, shell, &actions, &attributes, argv, environ) != 0) pid = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // Also from this side, so that the group exists whatever the child has done
  // so far; refused (and not needed) once it has run the shell.
  if (pid > 0) setpgid(pid, pid);
  return pid;
}

// Milliseconds from now until `when`, rounded up, for poll(); -1 for never.
int pollTimeout(Clock::time_point now, Clock::time_point when) {
  if (when == Clock::time_point::max()) return -1;
  if (when <= now) return 0;
  const auto wait = std::chrono::ceil<milliseconds>(when - now).count();
  return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

}  // namespace

// The stopper's fields, for this unit only; registry mutex held.
struct StopperAccess {
  static uint64_t& run(CommandStopper& s) { return s.m_run; }
  static bool& requested(CommandStopper& s) { return s.m_requested; }
  static milliseconds& grace(CommandStopper& s) { return s.m_grace; }
  static bool& over(CommandStopper& s) { return s.m_over; }
};

namespace {

// Registers a run for its whole call, so that endLimitedCommands finds it
// even while it is being started, and owns the pipe that wakes the run: it is
// closed only once no endLimitedCommands can write to it any more.
class Registration {
 public:
  Registration(Run& run, const int wakeUp[2], CommandStopper* stopper)
      : m_run(run), m_readFd(wakeUp[0]), m_stopper(stopper) {
    Registry& all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    m_run.id = all.nextId++;
    m_run.wakeFd = wakeUp[1];
    all.runs.push_back(&m_run);
    if (m_stopper != nullptr) {
      StopperAccess::run(*m_stopper) = m_run.id;
      // Stopped before it started: it is ended as soon as it has a group.
      if (StopperAccess::requested(*m_stopper)) {
        m_run.cause = Cause::Stopped;
        m_run.killAt = later(Clock::now(), StopperAccess::grace(*m_stopper));
      }
    }
  }
  ~Registration() {
    Registry& all = registry();
    {
      std::lock_guard<std::mutex> lock(all.mutex);
      all.runs.remove(&m_run);
      if (m_stopper != nullptr) {
        StopperAccess::run(*m_stopper) = 0;
        StopperAccess::over(*m_stopper) = true;
      }
      all.finished.notify_all();
    }
    closeFd(m_run.wakeFd);
    closeFd(m_readFd);
  }
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  int readFd() const { return m_readFd; }

 private:
  Run& m_run;
  int m_readFd;
  CommandStopper* m_stopper;
};

}  // namespace

namespace {

LimitedCommandResult runLimited(const std::string& command, const Sink& output, milliseconds limit,
                                milliseconds grace, CommandStopper* stopper, int passedFd) {
  LimitedCommandResult result;
  int out[2] = {-1, -1};
  int wakeUp[2] = {-1, -1};
  if (!makePipe(out) || !makePipe(wakeUp)) {
    closeFd(out[0]);
    closeFd(out[1]);
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to execute " << logValue(command));
    return result;
  }
  fcntl(wakeUp[1], F_SETFL, O_NONBLOCK);

  Run run;
  Registration registration(run, wakeUp, stopper);
  const pid_t shell = startShell(command, out[1], passedFd);
  closeFd(out[1]);
  if (shell <= 0) {
    closeFd(out[0]);
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to execute " << logValue(command));
    return result;
  }
  result.started = true;
  const Clock::time_point deadline =
      limit > milliseconds::zero() ? later(Clock::now(), limit) : Clock::time_point::max();
  if (grace < milliseconds::zero()) grace = milliseconds::zero();
  {
    Registry& all = registry();
    std::lock_guard<std::mutex> lock(all.mutex);
    run.group = shell;
  }

  constexpr Clock::time_point kNever = Clock::time_point::max();
  Cause cause = Cause::None;
  Clock::time_point killAt = kNever;
  Clock::time_point settled = kNever;  // set once SIGKILL went out
  bool endOfOutput = false;
  bool reaped = false;
  int status = -1;
  milliseconds tick{1};

  for (;;) {
    const Clock::time_point now = Clock::now();
    {
      Registry& all = registry();
      std::lock_guard<std::mutex> lock(all.mutex);
      if (run.cause == Cause::None && now >= deadline) {
        run.cause = Cause::Limit;
        run.killAt = later(now, grace);
      }
      if (run.cause != Cause::None) sendTerm(run);
      cause = run.cause;
      killAt = run.killAt;
    }
    if (cause != Cause::None && settled == kNever && now >= killAt) {
      // Whatever of the group is still there, TERM or no TERM.
      signalGroup(shell, SIGKILL);
      settled = later(now, kKillSettle);
    }

    if (!reaped) {
      const pid_t got = waitpid(shell, &status, WNOHANG);
      if (got == shell) {
        reaped = true;
      } else if (got < 0 && errno != EINTR) {
        // Reaped by someone else (a host that ignores SIGCHLD or waits for
        // any child): the status is lost.
        reaped = true;
        status = -1;
      }
    }
    if (!reaped && settled != kNever && now >= settled) {
      // It had SIGKILL and cannot hold out against it for long.
      while (waitpid(shell, &status, 0) < 0) {
        if (errno != EINTR) {
          status = -1;
          break;
        }
      }
      reaped = true;
    }

    // Done: ended of itself with all its output; or, once ending, with the
    // shell and its whole group gone (a process that left the group may hold
    // the pipe for good); or when the group has had SIGKILL and time to go.
    bool done;
    if (cause == Cause::None) {
      done = endOfOutput && reaped;
      if (done) {
        // An end asked for since the look above has been counted as one:
        // the result says so. Later ones pass this run by.
        Registry& all = registry();
        std::lock_guard<std::mutex> lock(all.mutex);
        run.finished = run.cause == Cause::None;
        cause = run.cause;
      }
    } else {
      done = reaped && (groupGone(shell) || now >= settled);
    }
    if (done) {
      if (!endOfOutput) readAvailable(out[0], output);
      break;
    }

    // Sleep until the output moves, a wake-up, the next deadline, or the next
    // look at what no descriptor reports: the shell's exit after the end of
    // its output, and anything at all while the group is being ended.
    Clock::time_point next = cause == Cause::None ? deadline : std::min(killAt, settled);
    if (cause != Cause::None || endOfOutput) {
      next = std::min(next, later(now, tick));
      tick = std::min(tick * 2, kLongestTick);
    }
    struct pollfd fds[2];
    nfds_t count = 0;
    fds[count++] = {registration.readFd(), POLLIN, 0};
    if (!endOfOutput) fds[count++] = {out[0], POLLIN, 0};
    if (poll(fds, count, pollTimeout(now, next)) < 0) {
      // Interrupted, or short of memory for a moment: look again shortly.
      if (errno != EINTR) poll(nullptr, 0, static_cast<int>(kLongestTick.count()));
      continue;
    }
    if (fds[0].revents != 0) drain(registration.readFd());
    if (!endOfOutput && fds[1].revents != 0 && !readAvailable(out[0], output)) endOfOutput = true;
  }

  closeFd(out[0]);
  result.status = status;
  result.timedOut = cause == Cause::Limit;
  result.ended = cause == Cause::Outside;
  result.stopped = cause == Cause::Stopped;
  return result;
}

}  // namespace

LimitedCommandResult executeLimited(const std::string& command, std::string& output, milliseconds limit,
                                    milliseconds grace) {
  output.clear();
  return runLimited(
      command, [&output](const char* data, size_t size) { output.append(data, size); }, limit, grace, nullptr, -1);
}

LimitedCommandResult executeLimited(const std::string& command, BoundedOutput& output, milliseconds limit,
                                    milliseconds grace, CommandStopper* stopper, int passedFd) {
  return runLimited(
      command, [&output](const char* data, size_t size) { output.append(data, size); }, limit, grace, stopper,
      passedFd);
}

bool CommandStopper::stop(milliseconds grace) {
  if (grace < milliseconds::zero()) grace = milliseconds::zero();
  Registry& all = registry();
  std::lock_guard<std::mutex> lock(all.mutex);
  if (m_over) return false;
  if (m_requested && m_grace < grace) grace = m_grace;
  m_requested = true;
  m_grace = grace;
  if (m_run == 0) return true;  // not started yet: the registration sees the request
  for (Run* run : all.runs) {
    if (run->id != m_run) continue;
    if (run->finished) return false;
    if (run->cause == Cause::None) run->cause = Cause::Stopped;
    run->killAt = std::min(run->killAt, later(Clock::now(), grace));
    // The group exists once the run has its pid; until then the run sends
    // TERM itself as soon as it looks.
    sendTerm(*run);
    wake(*run);
    return true;
  }
  return false;
}

size_t endLimitedCommands(milliseconds grace) {
  if (grace < milliseconds::zero()) grace = milliseconds::zero();
  Registry& all = registry();
  std::unique_lock<std::mutex> lock(all.mutex);
  const Clock::time_point now = Clock::now();
  const Clock::time_point killAt = later(now, grace);
  std::vector<uint64_t> waitingFor;
  size_t ended = 0;
  for (Run* run : all.runs) {
    if (run->finished) continue;
    if (run->cause == Cause::None) {
      run->cause = Cause::Outside;
      ++ended;
    }
    run->killAt = std::min(run->killAt, killAt);
    sendTerm(*run);
    wake(*run);
    waitingFor.push_back(run->id);
  }
  all.finished.wait_until(lock, later(killAt, kEndMargin), [&] {
    return std::none_of(all.runs.begin(), all.runs.end(), [&](const Run* run) {
      return std::find(waitingFor.begin(), waitingFor.end(), run->id) != waitingFor.end();
    });
  });
  return ended;
}

}  // namespace Util
}  // namespace ZARN
