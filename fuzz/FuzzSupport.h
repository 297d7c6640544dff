// What every fuzz target of the stack shares: a scratch directory of its
// own, a private installation root, logging that goes nowhere, and a check
// that stops the run with a readable message when a property of the code
// under test does not hold.
#ifndef ZARN_FUZZ_FUZZSUPPORT_H
#define ZARN_FUZZ_FUZZSUPPORT_H

#include <string>

namespace zarn_fuzz {

// A directory made for this process (under $TMPDIR, else /tmp) and removed
// when it exits. Fuzz targets that write files keep them here.
const std::string& scratchDir();

// Stops the process unless ZARN_ROOT names a directory of the fuzz run's
// own. The installation root is fixed when the libraries load, so a target
// whose code reaches installation paths calls this first of all.
void requirePrivateRoot(const char* target);

// Every log message is still composed and written, but into /dev/null, so
// that the logging of hostile text is exercised without flooding the run.
void silenceLog();

// A file's whole content written (true when every byte went out and the
// file closed cleanly) or read (empty when it cannot be opened).
bool writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);

// Prints the failed property and aborts, which libFuzzer reports as a crash
// with the input that caused it.
[[noreturn]] void fail(const char* file, int line, const std::string& what);

}  // namespace zarn_fuzz

#define FUZZ_CHECK(condition, what)                                     \
  do {                                                                  \
    if (!(condition)) {                                                 \
      std::ostringstream fuzz_check_stream_;                            \
      fuzz_check_stream_ << #condition << ": " << what;                 \
      ::zarn_fuzz::fail(__FILE__, __LINE__, fuzz_check_stream_.str());  \
    }                                                                   \
  } while (0)

#endif
