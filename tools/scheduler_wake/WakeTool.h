// The whole run of zarn-scheduler-wake, apart from the process.
//
// Brokers such as sfcb and OpenPegasus start a provider only when a request
// for one of its classes comes in, and the scheduler runs only while its
// module is loaded. The command asks the broker of the stack's settings
// (cimclient/BrokerSettings.h) for the scheduler service's names, once it
// answers: one EnumerateInstanceNames of ZARN_SchedulerService in
// root/cimv2, tried again with growing pauses while the broker cannot be
// reached (or says it is not ready yet) until the time-out passes.
//
// Exit statuses (cimclient/ExitStatus.h): 0 the broker answered with the
// names, 1 it answered with a CIM error, 2 bad command line, 3 bad settings or
// password file, 4 no answer within the time-out, 5 an HTTP error or an
// answer that is not an enumeration result. On success one line goes to
// `out`; on failure one line goes to `err`.
#ifndef ZARN_TOOLS_SCHEDULER_WAKE_WAKETOOL_H
#define ZARN_TOOLS_SCHEDULER_WAKE_WAKETOOL_H

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace ZARN {
namespace Wake {

extern const char* const kUsage;
extern const long kDefaultTimeoutSeconds;

// `arguments` without the program name: "--timeout SECONDS" (also written
// "--timeout=SECONDS"), or "-h"/"--help" for the usage text.
int runSchedulerWake(const std::vector<std::string>& arguments, std::ostream& out,
                     std::ostream& err);

// The pause after `failedAttempts` attempts that found no broker: a quarter
// of a second, doubling up to five seconds, so a broker that is starting is
// found soon and one that stays down is not hammered.
std::chrono::milliseconds retryPause(int failedAttempts);

}  // namespace Wake
}  // namespace ZARN

#endif
