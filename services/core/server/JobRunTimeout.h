// How long one run of a job may take before the scheduler ends it.
//
// The limit is the setting "job_run_timeout" (seconds) of the stack's settings
// file etc/zarn/zarn.xml. It is read at the start of every run, so an operator
// can change it under a running broker. It should lie above the
// method-invocation tool's own time-out (cim_timeout, 300 s by default), so
// that the tool reports its own failure first whenever it can.
#ifndef ZARN_CORE_SERVER_JOBRUNTIMEOUT_H
#define ZARN_CORE_SERVER_JOBRUNTIMEOUT_H

#include <string>

namespace cimple {

// Ten minutes, when the setting is missing or unusable.
constexpr unsigned long kDefaultJobRunTimeout = 600;

// How long a run whose process group got SIGTERM has before it gets SIGKILL.
constexpr unsigned long kJobRunKillGrace = 10;

// The limit in seconds that the setting's text gives: decimal digits with
// optional surrounding blanks; 0 means no limit. Anything else (empty, a
// sign, a fraction, more than about a hundred years) gives the default
// and sets `usable` to false.
unsigned long jobRunTimeoutFromText(const std::string& text, bool& usable);

// The current limit from the settings file; logs a WARN for an unusable value.
unsigned long jobRunTimeout();

}  // namespace cimple

#endif
