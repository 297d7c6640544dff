// How much of what one run of a job prints the scheduler keeps.
//
// The limit is the setting "job_output_limit" (bytes) of the stack's settings
// file etc/zarn/zarn.xml, read at the start of every run. A run keeps the
// first and the last half of that many bytes of its output, with one line
// between them saying how many bytes were left out (ZARN::Util::BoundedOutput);
// the run's JobStatus, the store and every answer stay that small whatever
// the tool prints.
#ifndef ZARN_CORE_SERVER_JOBOUTPUTLIMIT_H
#define ZARN_CORE_SERVER_JOBOUTPUTLIMIT_H

#include <cstddef>
#include <string>

namespace cimple {

// 64 KiB, when the setting is missing or unusable.
constexpr size_t kDefaultJobOutputLimit = 65536;
// The range a usable setting lies in: room for the line about what was left
// out and some output around it, and no more than a store should carry.
constexpr size_t kLeastJobOutputLimit = 1024;
constexpr size_t kMostJobOutputLimit = 64u * 1024 * 1024;

// The limit that the setting's text gives: decimal digits with optional
// surrounding blanks, from kLeastJobOutputLimit to kMostJobOutputLimit.
// Anything else gives the default and sets `usable` to false.
size_t jobOutputLimitFromText(const std::string& text, bool& usable);

// The current limit from the settings file; logs a WARN for an unusable value.
size_t jobOutputLimit();

}  // namespace cimple

#endif
