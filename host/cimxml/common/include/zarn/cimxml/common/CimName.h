// CIM names (namespaces, classes, properties, methods, parameters) compare
// without regard to ASCII letter case.
#ifndef ZARN_CIMXML_CIMNAME_H
#define ZARN_CIMXML_CIMNAME_H

#include <string>

namespace ZARN {
namespace CimXml {

inline char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::string::size_type i = 0; i < a.size(); ++i) {
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  }
  return true;
}

inline std::string lowerName(const std::string& name) {
  std::string out(name);
  for (char& c : out) c = asciiLower(c);
  return out;
}

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMNAME_H
