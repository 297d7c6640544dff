// The host's own log: one line per event on standard error (or the stream
// given), "YYYY-MM-DD HH:MM:SS zarn-cimd [level] text". Every text is
// written through lineText(), so nothing in it starts a line or acts on a
// terminal; names a client sent go through printable() as well, which also
// cuts a long one, so a client can neither forge log lines nor flood the log.
// Passwords and request bodies are never logged.
#ifndef ZARN_CIMXML_HOSTLOG_H
#define ZARN_CIMXML_HOSTLOG_H

#include <atomic>
#include <cstddef>
#include <cstdio>
#include <mutex>
#include <string>

namespace ZARN {
namespace CimXml {

enum class LogLevel { Off = -1, Error = 0, Warn = 1, Info = 2, Debug = 3 };

// "off", "error", "warn", "info", "debug" (any letter case).
bool parseLogLevel(const std::string& text, LogLevel* level);

class HostLog {
 public:
  explicit HostLog(LogLevel level = LogLevel::Info, std::FILE* out = stderr);

  void setLevel(LogLevel level) { m_level.store(static_cast<int>(level)); }
  bool enabled(LogLevel level) const { return static_cast<int>(level) <= m_level.load(); }
  void write(LogLevel level, const std::string& text);

  // The longest client value printable() keeps whole, in bytes.
  static constexpr std::size_t kValueLimit = 1024;

  // Control characters and "\\" as \xNN, so the text stays on one line and
  // reads back unambiguously; beyond kValueLimit bytes the rest is left out
  // and "…[cut: N bytes]" gives the whole length.
  static std::string printable(const std::string& text);

  // What write() puts into the line for `text`: control characters (below
  // 0x20, 0x7f, the C1 controls) and bytes of no well-formed UTF-8 sequence
  // as \xNN, everything else as it is.
  static std::string lineText(const std::string& text);

 private:
  std::atomic<int> m_level;
  std::FILE* m_out;
  std::mutex m_mutex;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_HOSTLOG_H
