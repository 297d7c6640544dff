/*
 * Turns an HTTP Basic header into a user name and password. The parser finds the scheme and the
 * base64 text, decodes into a local string and splits that at a colon. The local string is
 * overwritten whether or not the split succeeds, and the result overwrites its password when
 * destroyed.
 */
#include "zarn/cimxml/authentication/BasicCredentials.h"

#include "zarn/cimxml/common/CimName.h"

namespace ZARN {
namespace CimXml {

namespace {

int base64Digit(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Decodes text[0, size) without copying it.
bool decodeBase64(const char* text, std::string::size_type size, std::string* out) {
  std::string::size_type end = size;
  while (end > 0 && text[end - 1] == '=') --end;
  // Padding counts towards the size: "YTo=" has size 4 and end 3 and passes, while "YTo" is
  // refused.
  if (size % 4 != 0 || size - end > 2) return false;
  unsigned buffer = 0;
  int bits = 0;
  for (std::string::size_type i = 0; i < end; ++i) {
    const int d = base64Digit(text[i]);
    if (d < 0) return false;
    // Old bits fall off the top of the unsigned buffer; at most the low 12 are still needed.
    buffer = (buffer << 6) | static_cast<unsigned>(d);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      *out += static_cast<char>((buffer >> bits) & 0xFF);
    }
  }
  buffer = 0;
  return true;
}

}  // namespace

void wipeSecret(std::string& secret) {
  // Volatile keeps the compiler from dropping writes to memory that is not read again.
  volatile char* p = secret.empty() ? nullptr : &secret[0];
  for (std::string::size_type i = 0; i < secret.size(); ++i) p[i] = 0;
  secret.clear();
}

BasicCredentials::~BasicCredentials() { wipeSecret(password); }

bool parseBasicCredentials(const std::string& header, BasicCredentials* out) {
  std::string::size_type start = header.find_first_not_of(' ');
  if (start == std::string::npos || header.size() < start + 6 ||
      !sameName(header.substr(start, 5), "Basic") || header[start + 5] != ' ')
    return false;
  start = header.find_first_not_of(' ', start + 5);
  if (start == std::string::npos) return false;
  std::string::size_type end = header.find_last_not_of(' ');
  std::string decoded;
  const bool ok = decodeBase64(header.data() + start, end - start + 1, &decoded);
  // The first colon splits, so "a:b:c" gives user "a" and password "b:c".
  const std::string::size_type colon = decoded.find(':');
  if (!ok || colon == std::string::npos) {
    wipeSecret(decoded);
    return false;
  }
  out->user = decoded.substr(0, colon);
  wipeSecret(out->password);
  out->password.assign(decoded, colon + 1, std::string::npos);
  wipeSecret(decoded);
  return true;
}

}  // namespace CimXml
}  // namespace ZARN
