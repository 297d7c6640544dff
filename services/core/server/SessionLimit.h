// How many sessions one user may hold at a time.
//
// The limit is the setting "sessions_per_user" of the stack's settings file
// etc/zarn/zarn.xml. It is read once, by the first session made in the
// process, like the time-out: a running broker keeps its limit.
#ifndef ZARN_CORE_SERVER_SESSIONLIMIT_H
#define ZARN_CORE_SERVER_SESSIONLIMIT_H

#include <cstddef>
#include <string>

namespace cimple {

// The limit when the setting is missing or unusable.
constexpr size_t kDefaultSessionsPerUser = 32;

// The limit that the setting's text gives: a decimal number from 1 up, with
// optional surrounding blanks. Anything else (empty, 0, a sign, a fraction,
// more than a million) gives the default and sets `usable` to false.
size_t sessionsPerUserFromText(const std::string& text, bool& usable);

// The limit in the settings file at `path`; the default when the file or the
// setting is missing, and a WARN as well when its value is unusable.
size_t sessionsPerUserIn(const std::string& path);

// The process-wide limit from etc/zarn/zarn.xml under the installation root,
// read by the first call. Safe when threads arrive together.
size_t sessionsPerUser();

}  // namespace cimple

#endif
