// Process-wide logging of the common library.
//
// There is no logging object: one threshold, one destination and one default
// module name, all plain globals, and free functions that set them or write a
// time-stamped line. Logging takes no lock and never reports a failure to its
// caller; its own complaints go to standard error.
//
// Callers log through ZARN_LOG, which tests the threshold before anything is
// composed, so a suppressed message costs one integer comparison:
//
//   ZARN_LOG(ZARN::ZARN_LOG_ERROR, "Failed to execute " << command);
#ifndef ZARN_LOGGING_H
#define ZARN_LOGGING_H

#include <sstream>
#include <string>

#include "zarn/LogText.h"

namespace ZARN {

// Levels. ZARN_LOG_NONE is a threshold only: it silences every message.
// (Not LOG_DEBUG and friends, which <syslog.h> defines as macros.)
constexpr int ZARN_LOG_DEBUG = 0;
constexpr int ZARN_LOG_INFO = 1;
constexpr int ZARN_LOG_WARN = 2;
constexpr int ZARN_LOG_ERROR = 3;
constexpr int ZARN_LOG_NONE = 4;

// The threshold: a message of level L is written when g_zarn_log_level <= L.
// Starts at ZARN_LOG_WARN.
extern int g_zarn_log_level;

// The destination. Empty: levels up to INFO go to standard output, the others
// to standard error. "stdout" or "stderr": every level to that stream. Any
// other value: the path of a file that each message is appended to (opened and
// closed per message, so it may be moved or removed at any time).
extern std::string g_zarn_log_file_name;

// The default module name; it does not appear in the log line.
extern std::string g_zarn_log_module;

// Writes one line "DD/MM/YYYY HH:MM:SS [LEVEL] text" (local time) to the
// destination. It does not test the threshold: the caller does. `module`,
// `file`, `line` and `function` are accepted but not printed; `text` is the
// finished message without a trailing newline (null is written as empty).
// Control characters and invalid UTF-8 in `text` are written as "\xNN"
// (appendLogText in zarn/LogText.h), a newline too, so every message is one
// line. Values a client supplied are passed through logValue, which cuts
// them to a readable length.
//
// A log file that does not exist yet is created with mode 0640 whatever the
// umask; an existing one keeps its mode.
void zarn_log_message(int level, const char* module, const char* file, unsigned int line,
                      const char* function, const char* text);

// Sets the threshold to 0..4; any other value prints "Invalid log level - N"
// on standard error and keeps the threshold.
void zarn_log_set_level(int level);

// Sets the threshold by name, in any letter case: "n"/"none" 4, "d"/"debug" 0,
// "i"/"info" 1, "w"/"warning"/"warn" 2, "e"/"error" 3. Any other name (the
// empty one too) prints "Invalid log level - NAME" on standard error and keeps
// the threshold.
void zarn_log_set_level(const std::string& name);

// Stores the destination; opens and checks nothing.
void zarn_log_set_filename(const std::string& name);

// Stores the default module name.
void zarn_log_set_default_module(const std::string& module);

// Applies ZARN_LOG_LEVEL (when set, even empty) and then ZARN_LOG_FILE.
void zarn_log_loadenv();

// Applies the stack's common configuration file and then the environment.
// Defined with the configuration classes (config/LogConfig.cpp).
void zarn_log_loadconfig();

// A trap point for debugging: when ZARN_TRAP, read as atoi does, equals
// `point`, the process executes a breakpoint (SIGTRAP); otherwise it returns.
void zarn_trap(int point);

}  // namespace ZARN

// Logs a stream expression at `level` when the threshold lets it through;
// nothing of `expr` is evaluated otherwise.
#define ZARN_LOG(level, expr)                                                           \
  do {                                                                                  \
    if (::ZARN::g_zarn_log_level <= (level)) {                                          \
      std::ostringstream zarn_log_stream_;                                              \
      zarn_log_stream_ << expr;                                                         \
      ::ZARN::zarn_log_message((level), nullptr, __FILE__, __LINE__, __func__,          \
                               zarn_log_stream_.str().c_str());                         \
    }                                                                                   \
  } while (0)

#endif
