#include "zarn/cimxml/HostLog.h"

#include <ctime>

#include "zarn/cimxml/CimName.h"

namespace ZARN {
namespace CimXml {

bool parseLogLevel(const std::string& text, LogLevel* level) {
  static const struct {
    const char* name;
    LogLevel level;
  } kLevels[] = {{"off", LogLevel::Off},   {"error", LogLevel::Error}, {"warn", LogLevel::Warn},
                 {"info", LogLevel::Info}, {"debug", LogLevel::Debug}};
  for (const auto& l : kLevels) {
    if (sameName(text, l.name)) {
      *level = l.level;
      return true;
    }
  }
  // An unknown name leaves *level as it was.
  return false;
}

HostLog::HostLog(LogLevel level, std::FILE* out) : m_level(static_cast<int>(level)), m_out(out) {}

void HostLog::write(LogLevel level, const std::string& text) {
  if (!enabled(level) || level == LogLevel::Off) return;
  static const char* const kNames[] = {"error", "warn", "info", "debug"};
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  std::lock_guard<std::mutex> lock(m_mutex);
  std::fprintf(m_out, "%s zarn-cimd [%s] %s\n", stamp, kNames[static_cast<int>(level)], text.c_str());
  std::fflush(m_out);
}

std::string HostLog::printable(const std::string& text) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F || c == '\\') {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace CimXml
}  // namespace ZARN
