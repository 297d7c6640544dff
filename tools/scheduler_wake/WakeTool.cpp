/*
 * Runs the command from argument list to exit status, writing only to the two streams it is given.
 * The command line is checked first, then the broker settings are opened, and only then is a
 * deadline fixed that bounds every later wait. One request, built once, is posted in a loop that
 * ends on an answer, on a failure not worth retrying, or at the deadline. Failures leave through
 * one helper that prints the line and hands back the status to return.
 */
#include "scheduler_wake/WakeTool.h"

#include <unistd.h>

#include <algorithm>
#include <thread>

#include "cimclient/BrokerClient.h"
#include "cimclient/BrokerSettings.h"
#include "cimclient/CimStatus.h"
#include "cimclient/EnumerateNamesRequest.h"
#include "cimclient/EnumerateNamesResponse.h"
#include "cimclient/ExitStatus.h"
#include "cimclient/FailureLine.h"

namespace ZARN {
namespace Wake {

using namespace CimClient;

const char* const kUsage =
    "Usage: zarn-scheduler-wake [--timeout SECONDS]\n"
    "Asks the CIM broker of the stack's settings for the scheduler service, so that\n"
    "a broker that starts providers on demand loads the module and its scheduler.\n"
    "Tries again with growing pauses until the broker answers or SECONDS (default\n"
    "60) have passed.\n"
    "Exit status: 0 answered, 1 CIM error, 2 usage, 3 settings, 4 no answer in time,\n"
    "5 HTTP error or unreadable answer.\n";

// The usage text spells this number out as 60, so the two must change together. The extern
// declaration in the header gives this constant external linkage, which a namespace-scope const
// would otherwise lack.
const long kDefaultTimeoutSeconds = 60;

namespace {

const char kProgram[] = "zarn-scheduler-wake";
const char kNamespace[] = "root/cimv2";
const char kServiceClass[] = "ZARN_SchedulerService";

using Clock = std::chrono::steady_clock;

struct CommandLine {
  long timeoutSeconds = kDefaultTimeoutSeconds;
  bool help = false;
};

// Digits only, so signs and blanks are refused. The limit of six characters keeps std::stol from
// overflowing, and the empty test keeps it from throwing. Leading zeros count towards the limit:
// "000060" gives 60, "0000060" is refused. An out-of-range number has already been stored in
// `seconds` when false is returned.
bool parseSeconds(const std::string& text, long& seconds) {
  if (text.empty() || text.size() > 6 || text.find_first_not_of("0123456789") != std::string::npos)
    return false;
  seconds = std::stol(text);
  return seconds >= 1 && seconds <= kMaxTimeoutSeconds;
}

bool parseCommandLine(const std::vector<std::string>& arguments, CommandLine& line,
                      std::string& error) {
  bool haveTimeout = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    // Help ends the parse at once, so later arguments go unchecked, while a mistake before it is
    // still reported.
    if (argument == "-h" || argument == "--help") {
      line.help = true;
      return true;
    }
    std::string value;
    if (argument == "--timeout") {
      if (i + 1 >= arguments.size()) {
        error = "option --timeout needs a value";
        return false;
      }
      // Takes the next argument whatever it looks like: "--timeout --help" fails with "--help" as
      // a bad number.
      value = arguments[++i];
    } else if (argument.compare(0, 10, "--timeout=") == 0) {
      value = argument.substr(10);
    } else {
      error = "unexpected argument \"" + argument + "\"";
      return false;
    }
    if (haveTimeout) {
      error = "option --timeout given twice";
      return false;
    }
    haveTimeout = true;
    if (!parseSeconds(value, line.timeoutSeconds)) {
      error = "--timeout must be a whole number of seconds from 1 to " +
              std::to_string(kMaxTimeoutSeconds) + ", not \"" + value + "\"";
      return false;
    }
  }
  return true;
}

int fail(std::ostream& err, ExitStatus status, const std::string& kind,
         const std::string& message) {
  err << kProgram << ": " << formatFailure(kind, message) << std::flush;
  return status;
}

// A broker that cannot be reached may be starting; one that says it is not
// available yet (503) too. Every other answer is final.
bool worthRetrying(const CallOutcome& outcome) {
  return outcome.status == kExitConnection ||
         (outcome.failure == "HTTP_ERROR" && outcome.response.status == 503);
}

// Rounds towards zero, so less than a millisecond left counts as 0; negative once the deadline has
// passed.
long millisecondsUntil(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<long>(left.count());
}

}  // namespace

// Failed attempts 1 to 5 give 250, 500, 1000, 2000 and 4000 ms; the sixth doubles to 8000 and is
// cut to 5000. Doubling stops once the limit is reached, so a large count cannot overflow.
std::chrono::milliseconds retryPause(int failedAttempts) {
  const std::chrono::milliseconds first(250), longest(5000);
  std::chrono::milliseconds pause = first;
  for (int i = 1; i < failedAttempts && pause < longest; ++i) pause *= 2;
  return std::min(pause, longest);
}

int runSchedulerWake(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err) {
  CommandLine line;
  std::string error;
  if (!parseCommandLine(arguments, line, error))
    return fail(err, kExitUsage, "USAGE_ERROR", error + " (see --help)");
  if (line.help) {
    out << kUsage;
    return kExitSuccess;
  }

  BrokerClient broker;
  if (!broker.open(error)) return fail(err, kExitSettings, "SETTINGS_ERROR", error);

  // Counted from after the settings are opened, on a steady clock, so a change of the system time
  // does not move it.
  const Clock::time_point deadline = Clock::now() + std::chrono::seconds(line.timeoutSeconds);
  const std::vector<std::string> headers = enumerateInstanceNamesHeaders(kNamespace);
  const std::string body =
      buildEnumerateInstanceNamesRequest(kNamespace, kServiceClass, std::to_string(::getpid()));
  for (int failedAttempts = 1;; ++failedAttempts) {
    // Each attempt ends by the deadline, so the whole run does too.
    CallOutcome outcome = broker.post(headers, body, std::max(1L, millisecondsUntil(deadline)));
    if (outcome.answered()) {
      InstanceNamesResponse names;
      // An answer that cannot be parsed ends the run without another attempt.
      if (!parseEnumerateInstanceNamesResponse(outcome.response.body, names, error)) {
        if (!outcome.response.cimError.empty())
          error += " (CIMError: " + outcome.response.cimError + ")";
        return fail(err, kExitBadResponse, "INVALID_RESPONSE", error);
      }
      if (names.refused) {
        const std::string description = names.errorDescription.empty()
                                            ? cimStatusDescription(names.errorCode)
                                            : names.errorDescription;
        return fail(err, kExitRefused, cimStatusName(names.errorCode),
                    description + " (EnumerateInstanceNames of " + kServiceClass + " in " +
                        kNamespace + " at " + broker.endpoint() + ")");
      }
      // The count is only reported: 0 instances is a success too.
      out << "The broker at " << broker.endpoint() << " answered: " << names.nameCount << " "
          << kServiceClass << " instance" << (names.nameCount == 1 ? "" : "s") << ".\n"
          << std::flush;
      return kExitSuccess;
    }
    if (!worthRetrying(outcome)) return fail(err, outcome.status, outcome.failure, outcome.message);
    // A pause is cut at the deadline, and no attempt starts after it.
    const long left = millisecondsUntil(deadline);
    // With 1500 ms left after the fifth failure, the 4000 ms pause becomes 1500, and the check
    // below then ends the run.
    if (left > 0)
      std::this_thread::sleep_for(
          std::min(retryPause(failedAttempts), std::chrono::milliseconds(left)));
    // The status and kind are those of the last attempt, so the outcome depends on how that one
    // failed.
    if (millisecondsUntil(deadline) <= 0)
      return fail(err, outcome.status, outcome.failure,
                  "no answer within " + std::to_string(line.timeoutSeconds) + " s (" +
                      std::to_string(failedAttempts) +
                      (failedAttempts == 1 ? " attempt" : " attempts") + "); the last: " +
                      outcome.message);
  }
}

}  // namespace Wake
}  // namespace ZARN
