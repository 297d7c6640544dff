/*
 * Writes the host's log lines and makes the text in them harmless to the line format. write()
 * passes every text through lineText(), which escapes control characters and malformed UTF-8, and
 * then prints under m_mutex. printable() is a separate, earlier step for callers: it also escapes
 * backslashes and cuts long values. The two combine without double escaping, because lineText()
 * leaves backslashes alone.
 */
#include "zarn/cimxml/common/HostLog.h"

#include <ctime>

#include "zarn/cimxml/common/CimName.h"

namespace ZARN {
namespace CimXml {

// On an unknown name *level keeps its value.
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
  return false;
}

namespace {

const char kHex[] = "0123456789abcdef";

void appendEscaped(std::string& out, unsigned char byte) {
  const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  out.append(escaped, 4);
}

// The length of the well-formed UTF-8 sequence at `p` (of `left` bytes), or 0.
std::size_t sequenceLength(const unsigned char* p, std::size_t left) {
  const unsigned char lead = p[0];
  std::size_t length;
  // Overlong forms, surrogates and values beyond U+10FFFF all show in the second byte, so
  // narrowing its range is enough: E0 9F BF fails because 9F is below A0.
  unsigned char low = 0x80, high = 0xBF;  // range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // beyond U+10FFFF
  } else {
    return 0;
  }
  if (left < length || p[1] < low || p[1] > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (p[k] < 0x80 || p[k] > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::string HostLog::lineText(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char* end = p + text.size();
  while (p < end) {
    if (*p >= 0x20 && *p < 0x7F) {
      out += static_cast<char>(*p++);
      continue;
    }
    // Below 0x80 only control characters are left here; they take the escape path, a NUL becoming
    // \x00, so c_str() in write() does not end the line early.
    const std::size_t length = *p < 0x80 ? 0 : sequenceLength(p, static_cast<std::size_t>(end - p));
    if (length == 0) {
      appendEscaped(out, *p++);
    } else if (p[0] == 0xC2 && p[1] < 0xA0) {
      // C1 controls act on terminals as ESC sequences do.
      appendEscaped(out, p[0]);
      appendEscaped(out, p[1]);
      p += 2;
    } else {
      out.append(reinterpret_cast<const char*>(p), length);
      p += length;
    }
  }
  return out;
}

HostLog::HostLog(LogLevel level, std::FILE* out) : m_level(static_cast<int>(level)), m_out(out) {}

void HostLog::write(LogLevel level, const std::string& text) {
  // Off is -1 and passes enabled() at each level, so it needs its own test; it would otherwise
  // index kNames at -1.
  if (!enabled(level) || level == LogLevel::Off) return;
  static const char* const kNames[] = {"error", "warn", "info", "debug"};
  char stamp[32];
  const std::time_t now = std::time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  // Whatever the text holds stays on this line and cannot act on a terminal.
  const std::string clean = lineText(text);
  // Escaping is done before the lock is taken; only the output itself is serialized, so lines of
  // different threads do not mix.
  std::lock_guard<std::mutex> lock(m_mutex);
  std::fprintf(m_out, "%s zarn-cimd [%s] %s\n", stamp, kNames[static_cast<int>(level)], clean.c_str());
  std::fflush(m_out);
}

std::string HostLog::printable(const std::string& text) {
  std::string out;
  const bool cut = text.size() > kValueLimit;
  // text[keep] is the first byte left out. If it is a continuation byte, its character began
  // earlier: with a three-byte character at 1022 to 1024, keep goes from 1024 to 1022. The limit
  // of three steps stops a long run of stray continuation bytes from eating the value.
  std::size_t keep = cut ? kValueLimit : text.size();
  // A character that straddles the cut is left out whole.
  for (int k = 0; cut && k < 3 && keep > 0 && (static_cast<unsigned char>(text[keep]) & 0xC0) == 0x80; ++k) --keep;
  for (char c : text.substr(0, keep)) {
    const unsigned char u = static_cast<unsigned char>(c);
    // The backslash is escaped so that a literal "\x0a" sent by a client differs from an escaped
    // line feed.
    if (u < 0x20 || u == 0x7F || c == '\\') {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  if (cut) out += "\xE2\x80\xA6[cut: " + std::to_string(text.size()) + " bytes]";
  return out;
}

}  // namespace CimXml
}  // namespace ZARN
