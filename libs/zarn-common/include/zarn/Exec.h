// Running other programs: a shell command with its output collected or thrown
// away, a program from an argument vector, and a command run through a
// temporary script that exports variables and changes directory first.
//
// None of these throws; they report by their result (and ERROR log lines). A
// command that runs but fails is no failure of these functions.
#ifndef ZARN_EXEC_H
#define ZARN_EXEC_H

#include <map>
#include <string>

namespace ZARN {
namespace Util {

// Runs `command` under /bin/sh -c and collects its whole standard output into
// `output` (cleared first). Standard input and error are the caller's. Returns
// the raw wait status (exit code times 256, or the signal number), or -1 when
// the shell could not be started.
int execute(const std::string& command, std::string& output);

// Runs `command` under /bin/sh -c with its standard output discarded and waits
// for the shell to end. Returns 0 whatever its status, -1 when the shell could
// not be started.
int execute_no_wait(const std::string& command);

// Starts argv[0] (a path, PATH is not searched) with the null-terminated
// vector `argv` and the caller's environment, and waits for it. Returns its
// exit code (0..255); 127 when it could not be executed; 128 plus the signal
// number when a signal ended it; -1 when no child could be made.
int execute(const char* const* argv);

// Writes a temporary script "/tmp/ZARNXXXXXX" that exports every entry of
// `environment` (values quoted so they reach the script unchanged), changes to
// `directory` when it is not empty (stopping with a non-zero status when that
// fails) and then runs `command`; has the system shell run it (system(), the
// shell reading the file) and removes it.
// Entries whose name is not a valid shell name are skipped with a WARN.
// Returns system()'s status, or -1 when the script file could not be made.
int system_env(const std::string& command, const std::string& directory,
               std::map<std::string, std::string> environment);

// `value` as one shell word that the shell reads back unchanged: enclosed in
// single quotes, each inner ' written as '\''.
std::string shellQuote(const std::string& value);

}  // namespace Util
}  // namespace ZARN

#endif
