#include "zarn/LogText.h"

#include <cstring>

namespace ZARN {

namespace {

// The length of the well-formed UTF-8 sequence at `p` (of `left` bytes), or 0
// when there is none.
std::size_t sequenceLength(const unsigned char* p, std::size_t left) {
  const unsigned char lead = p[0];
  std::size_t length;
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

void appendEscaped(std::string& line, unsigned char byte) {
  static const char kHex[] = "0123456789abcdef";
  const char escaped[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 15]};
  line.append(escaped, 4);
}

}  // namespace

void appendLogText(std::string& line, const char* text, std::size_t size) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  const unsigned char* end = p + size;
  line.reserve(line.size() + size);
  while (p < end) {
    // Plain printable ASCII in one append: nearly every line is nothing else.
    const unsigned char* run = p;
    while (run < end && *run >= 0x20 && *run < 0x7F) ++run;
    line.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run - p));
    p = run;
    if (p == end) break;
    if (*p < 0x80) {
      appendEscaped(line, *p++);
      continue;
    }
    const std::size_t length = sequenceLength(p, static_cast<std::size_t>(end - p));
    if (length == 0) {
      appendEscaped(line, *p++);
    } else if (p[0] == 0xC2 && p[1] < 0xA0) {
      // C1 controls: terminals take U+009B for the start of an escape
      // sequence just as they take ESC "[".
      appendEscaped(line, p[0]);
      appendEscaped(line, p[1]);
      p += 2;
    } else {
      line.append(reinterpret_cast<const char*>(p), length);
      p += length;
    }
  }
}

namespace {

std::string cutValue(const char* value, std::size_t size) {
  if (size <= kLogValueLimit) return std::string(value, size);
  std::size_t keep = kLogValueLimit;
  // Back to the start of the character at the cut, so that the kept part
  // does not end in half a character; at most three continuation bytes.
  for (int k = 0; k < 3 && keep > 0 && (static_cast<unsigned char>(value[keep]) & 0xC0) == 0x80; ++k) {
    --keep;
  }
  std::string out(value, keep);
  out += "\xE2\x80\xA6[cut: ";
  out += std::to_string(size);
  out += " bytes]";
  return out;
}

}  // namespace

std::string logValue(const std::string& value) { return cutValue(value.data(), value.size()); }

std::string logValue(const char* value) {
  if (value == nullptr) return std::string();
  return cutValue(value, std::strlen(value));
}

}  // namespace ZARN
