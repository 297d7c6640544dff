/*
 * Runs one job's command line as a child process and turns the way it ended into an error code, a
 * one-line reason and a status text. The constructor builds the command; run opens a session if
 * the job has an owner, executes the command under the time and output limits and sorts the
 * result. terminate and kill share two members with run: m_endedBy records who asked, and
 * m_stopper ends the process. They set the first before they use the second, so that run finds the
 * reason once it sees the stop.
 */
#include "JobRun.h"

#include <sys/wait.h>

#include <chrono>
#include <memory>
#include <sstream>

#include <zarn/BoundedOutput.h>
#include <zarn/InstallRoot.h>
#include <zarn/Logging.h>
#include <zarn/Util.h>

#include "JobOutputLimit.h"
#include "JobRunTimeout.h"
#include "RunSession.h"

namespace cimple {

namespace {

const char TOOL[] = "share/zarn/zarn_invoke_method";
const size_t kMostDescription = 512;

bool is_kind(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// "KIND: message": upper-case letters, digits and '_', starting with a letter.
bool looks_like_failure(const std::string& line) {
  // The first ": " decides, and everything before it must be a kind: "CIM_ERR_FAILED: a: b"
  // passes, "Error: x" fails on its lower-case letters.
  const size_t colon = line.find(": ");
  if (colon == std::string::npos || colon == 0 || line[0] < 'A' || line[0] > 'Z') return false;
  for (size_t i = 0; i < colon; ++i)
    if (!is_kind(line[i])) return false;
  // At least one character of message must follow the colon and blank.
  return colon + 2 < line.size();
}

std::string trimmed(const std::string& line) {
  const size_t begin = line.find_first_not_of(" \t\r");
  if (begin == std::string::npos) return std::string();
  return line.substr(begin, line.find_last_not_of(" \t\r") + 1 - begin);
}

std::string shortened(std::string line) {
  if (line.size() <= kMostDescription) return line;
  // Leaves room for the three dots, then steps back while the first byte to be dropped is a UTF-8
  // continuation byte. A three-byte character starting at 508 is thus dropped whole: 508 bytes
  // stay, and the result has 511.
  size_t end = kMostDescription - 3;
  while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) --end;
  line.resize(end);
  return line + "...";
}

// How a run ended, in words that hold nothing of what it printed.
std::string how_it_ended(const Job_Run_Outcome& outcome, int wait_status) {
  switch (outcome.error_code) {
    case RUN_TIMED_OUT: return "ended at its time limit";
    case RUN_TERMINATED: return "ended by Terminate";
    case RUN_KILLED: return "ended by Kill";
    case RUN_NOT_STARTED: return "the tool could not be started";
    case RUN_ENDED_BY_HOST: return "ended because the module was unloaded";
    case RUN_SIGNALLED:
      // RUN_SIGNALLED stands for two endings, a foreign signal and a lost status; the wait status
      // tells them apart.
      if (wait_status != -1 && WIFSIGNALED(wait_status))
        return "the tool was ended by signal " + std::to_string(WTERMSIG(wait_status));
      return "the tool's exit status was lost";
    default: return "the tool exited with status " + std::to_string(outcome.error_code);
  }
}

}  // namespace

// Walks the output line by line and returns at the first line of the "KIND: message" form.
// Meanwhile it remembers the latest non-empty line as the fallback, so one pass is enough.
std::string failure_line(const std::string& output, int exit_status) {
  std::string last;
  size_t start = 0;
  while (start < output.size()) {
    size_t end = output.find('\n', start);
    // The last line may lack its newline; it then reaches to the end, and the next start lies past
    // the end and stops the loop.
    if (end == std::string::npos) end = output.size();
    const std::string line = trimmed(output.substr(start, end - start));
    if (looks_like_failure(line)) return shortened(line);
    // The note about output left out is ours, not the tool's.
    if (!line.empty() && line.compare(0, 5, "[... ") != 0) last = line;
    start = end + 1;
  }
  if (!last.empty()) return shortened(last);
  return "the tool exited with status " + std::to_string(exit_status);
}

static_assert(kRunTokenFd == ZARN::Util::kPassedDescriptor, "the tool reads the token where the command gets it");

Job_Run::Job_Run(const std::string& id, const std::string& object_path, const std::string& method_name,
                 const std::string& owner)
    // Each value reaches the tool as one argument, whatever it holds; the
    // shell runs nothing of it.
    : m_id(id),
      m_command(ZARN::Util::shellQuote(ZARN::installPath(TOOL)) + " -c " + ZARN::Util::shellQuote(object_path) +
                " -m " + ZARN::Util::shellQuote(method_name)),
      m_owner(owner) {
  // The owner's name is no secret; the token comes through the descriptor.
  if (!m_owner.empty())
    m_command += " --user " + ZARN::Util::shellQuote(m_owner) + " --password-fd " + std::to_string(kRunTokenFd);
}

void Job_Run::terminate() {
  uint16 none = RUN_WORKED;
  // Sets the reason only if none is recorded yet, so a terminate that comes after a kill does not
  // hide the kill.
  m_endedBy.compare_exchange_strong(none, RUN_TERMINATED);
  m_stopper.stop(std::chrono::seconds(kJobRunKillGrace));
}

void Job_Run::kill() {
  // A kill that follows a terminate says what ended the run in the end.
  m_endedBy.store(RUN_KILLED);
  m_stopper.stop(std::chrono::milliseconds(0));
}

Job_Run_Outcome Job_Run::run() {
  const unsigned long limit = jobRunTimeout();
  ZARN::Util::BoundedOutput output(jobOutputLimit());
  // Taken before the session is made, so the elapsed time includes opening and closing it as well
  // as the tool's own run.
  const std::chrono::steady_clock::time_point began = std::chrono::steady_clock::now();
  // The owner's session lives until this run has ended, however it ends.
  std::unique_ptr<Run_Session> session;
  if (!m_owner.empty()) {
    session.reset(new Run_Session(m_owner));
    // Without a session there is no token for the descriptor the command names, so the tool is not
    // started. The elapsed time stays 0 in this outcome.
    if (!session->ok()) {
      Job_Run_Outcome outcome;
      outcome.error_code = RUN_NOT_STARTED;
      outcome.error_description = "no session could be made for the job's owner";
      outcome.status = "The run could not be started: no session could be made for the job's owner.";
      ZARN_LOG(ZARN::ZARN_LOG_WARN, "Job " << ZARN::logValue(m_id) << " did not run: no session could be made for "
                                           << ZARN::logValue(m_owner));
      return outcome;
    }
  }
  const ZARN::Util::LimitedCommandResult result = ZARN::Util::executeLimited(
      m_command, output, std::chrono::seconds(limit), std::chrono::seconds(kJobRunKillGrace), &m_stopper,
      session ? session->tokenFd() : -1);
  // Ends the session as soon as the tool is done, before the outcome is put together. The early
  // return above and an exception leave this to the unique_ptr.
  session.reset();
  Job_Run_Outcome outcome;
  outcome.elapsed_usec = static_cast<uint64>(
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - began).count());
  std::string text = output.text();
  const uint64_t omitted = output.omitted();

  std::string why;  // a sentence for the status, when the run did not end of itself
  // The flags come before the wait status: a tool ended by a stop or the time limit may also show
  // a signal there, and would otherwise be reported as RUN_SIGNALLED.
  if (!result.started) {
    outcome.error_code = RUN_NOT_STARTED;
    outcome.error_description = "the method-invocation tool could not be started";
    why = "The run could not be started.";
  } else if (result.stopped) {
    outcome.error_code = m_endedBy.load();
    if (outcome.error_code == RUN_KILLED) {
      outcome.error_description = "ended by Kill";
      why = "The run was ended by Kill.";
    } else {
      // Any recorded value other than RUN_KILLED is reported as a terminate, so a stopped run
      // cannot come out with the code RUN_WORKED.
      outcome.error_code = RUN_TERMINATED;
      outcome.error_description = "ended by Terminate";
      why = "The run was ended by Terminate.";
    }
  } else if (result.timedOut) {
    outcome.error_code = RUN_TIMED_OUT;
    outcome.error_description = "did not finish within " + std::to_string(limit) + " seconds";
    why = "The run did not finish within " + std::to_string(limit) + " seconds (job_run_timeout) and was ended.";
  } else if (result.ended) {
    outcome.error_code = RUN_ENDED_BY_HOST;
    outcome.error_description = "ended because the module was unloaded";
    why = "The run was ended because the module was unloaded.";
  } else if (result.status != -1 && WIFEXITED(result.status)) {
    // An exit status lies between 0 and 255, so it cannot collide with the codes for other
    // endings, which start at 256. Status 0 leaves the description empty.
    const int status = WEXITSTATUS(result.status);
    outcome.error_code = static_cast<uint16>(status);
    if (status != 0) outcome.error_description = failure_line(text, status);
  } else if (result.status != -1 && WIFSIGNALED(result.status)) {
    outcome.error_code = RUN_SIGNALLED;
    outcome.error_description = "the tool was ended by signal " + std::to_string(WTERMSIG(result.status));
  } else {
    // Reaped by someone else: the status is lost; the output tells what it can.
    outcome.error_code = RUN_SIGNALLED;
    outcome.error_description = "the tool's exit status was lost";
  }
  // What the run printed is the owner's: it goes to the outcome only, never
  // into the log, which other administrators read.
  std::ostringstream ended;
  ended << "Job " << ZARN::logValue(m_id) << " ran";
  if (!m_owner.empty()) ended << " as " << ZARN::logValue(m_owner);
  ended << ": " << how_it_ended(outcome, result.status) << "; it printed " << output.total() << " bytes";
  if (omitted != 0) ended << ", " << omitted << " of them left out of its status";
  ZARN_LOG(ZARN::ZARN_LOG_INFO, ended.str());
  if (!why.empty()) {
    ZARN_LOG(ZARN::ZARN_LOG_WARN, "Job " << ZARN::logValue(m_id) << ": " << why);
    // The explanation comes first, then what the tool managed to print; with no output there is no
    // trailing newline.
    outcome.status = text.empty() ? why : why + "\n" + text;
  } else {
    // Swapped rather than copied, since the text may be as large as the output limit; it is not
    // used afterwards.
    outcome.status.swap(text);
  }
  return outcome;
}

}  // namespace cimple
