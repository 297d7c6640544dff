// CIM names (classes, properties, keys, parameters) compare without regard
// to ASCII letter case.
#ifndef ZARN_HOST_NAMES_H
#define ZARN_HOST_NAMES_H

#include <cstring>
#include <string>

namespace ZARN {
namespace Host {

inline bool sameName(const char* a, const char* b) {
  if (a == nullptr || b == nullptr) return a == b;
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    char ca = *a, cb = *b;
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<char>(ca - 'A' + 'a');
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<char>(cb - 'A' + 'a');
    if (ca != cb) return false;
  }
  return *a == *b;
}

inline bool sameName(const std::string& a, const std::string& b) {
  return a.size() == b.size() && sameName(a.c_str(), b.c_str());
}

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_NAMES_H
