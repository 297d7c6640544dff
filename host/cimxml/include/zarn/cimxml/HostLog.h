// The host's own log: one line per event on standard error (or the stream
// given), "YYYY-MM-DD HH:MM:SS zarn-cimd [level] text". Names a client sent
// are written through printable(), so a client cannot forge log lines.
// Passwords and request bodies are never logged.
#ifndef ZARN_CIMXML_HOSTLOG_H
#define ZARN_CIMXML_HOSTLOG_H

#include <atomic>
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

  // Control characters as \xNN, so the text stays on one line.
  static std::string printable(const std::string& text);

 private:
  std::atomic<int> m_level;
  std::FILE* m_out;
  std::mutex m_mutex;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_HOSTLOG_H
