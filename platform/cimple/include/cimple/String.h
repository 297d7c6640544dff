// Text values of properties and parameters.
#ifndef CIMPLE_STRING_H
#define CIMPLE_STRING_H

#include <string>

#include "cimple/Types.h"

namespace cimple {

// ASCII case-insensitive comparison of C texts, the way CIM names compare; a
// null text equals "".
bool eqi(const char* a, const char* b);

// A UTF-8 text. A null C text makes an empty String.
class String {
 public:
  String() = default;
  String(const char* text) : m_text(text ? text : "") {}  // NOLINT: implicit by design
  String(const char* text, size_t size) : m_text(text ? std::string(text, size) : std::string()) {}
  String(const std::string& text) : m_text(text) {}  // NOLINT: implicit by design

  String& operator=(const char* text) {
    m_text.assign(text ? text : "");
    return *this;
  }
  String& operator=(const std::string& text) {
    m_text = text;
    return *this;
  }
  void assign(const char* text, size_t size) { m_text.assign(text, size); }

  const char* c_str() const { return m_text.c_str(); }
  size_t size() const { return m_text.size(); }
  bool empty() const { return m_text.empty(); }
  char operator[](size_t i) const { return m_text[i]; }

  void append(const String& s) { m_text.append(s.m_text); }
  void append(const char* text) { m_text.append(text ? text : ""); }
  void clear() { m_text.clear(); }

  bool equal(const String& s) const { return m_text == s.m_text; }
  bool equal(const char* text) const { return m_text == (text ? text : ""); }
  // Letter case is ignored for ASCII letters only, as CIM names compare.
  bool equali(const String& s) const { return eqi(c_str(), s.c_str()); }
  bool equali(const char* text) const { return eqi(c_str(), text ? text : ""); }

  const std::string& str() const { return m_text; }

 private:
  std::string m_text;
};

inline bool operator==(const String& a, const String& b) { return a.equal(b); }
inline bool operator!=(const String& a, const String& b) { return !a.equal(b); }
inline bool operator==(const String& a, const char* b) { return a.equal(b); }
inline bool operator!=(const String& a, const char* b) { return !a.equal(b); }

}  // namespace cimple

#endif  // CIMPLE_STRING_H
