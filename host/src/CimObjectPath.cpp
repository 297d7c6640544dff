/*
 * Holds the host, namespace, class name and keys of an object path, and renders or compares them.
 * addKey() replaces the value of an existing key, so names stay unique, which the one-way key
 * search in operator== relies on. Keys print in insertion order, so two equal paths can give
 * different text.
 */
#include "zarn/host/CimObjectPath.h"

#include <ostream>

#include "Names.h"

namespace ZARN {
namespace Host {

namespace {

// Backslash-escapes quotes and backslashes, so a"b becomes "a\"b".
std::string quoted(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
  return out;
}

std::string keyText(const CimValue& v) {
  if (v.isNull()) return "NULL";
  switch (v.type()) {
    case CMPI_string: return quoted(v.asString());
    case CMPI_boolean: return v.asBool() ? "TRUE" : "FALSE";
    case CMPI_dateTime: return quoted(v.asDateTime().toString());
    // A nested path is escaped as a whole, so its own quotes gain backslashes: R="D.K=\"x\"".
    case CMPI_ref: return quoted(v.asReference().toString());
    case CMPI_sint8:
    case CMPI_sint16:
    case CMPI_sint32:
    case CMPI_sint64: return std::to_string(v.asSigned());
    case CMPI_real32:
    // std::to_string prints six decimals, so 0.5 becomes 0.500000 and smaller differences are
    // lost.
    case CMPI_real64: return std::to_string(v.asReal());
    default: return std::to_string(v.asUnsigned());
  }
}

}  // namespace

CimObjectPath& CimObjectPath::addKey(const std::string& name, const CimValue& value) {
  for (Key& k : m_keys) {
    if (sameName(k.first, name)) {
      k.second = value;
      return *this;
    }
  }
  m_keys.emplace_back(name, value);
  return *this;
}

const CimValue* CimObjectPath::key(const std::string& name) const {
  for (const Key& k : m_keys) {
    if (sameName(k.first, name)) return &k.second;
  }
  return nullptr;
}

// Empty host and namespace parts are left out with their separators. A full path looks like
// //h/root/cimv2:C.A=1,B="x", where the first key follows a dot and later ones a comma.
std::string CimObjectPath::toString() const {
  std::string out;
  if (!m_host.empty()) out += "//" + m_host + "/";
  if (!m_nameSpace.empty()) out += m_nameSpace + ":";
  out += m_className;
  const char* sep = ".";
  for (const Key& k : m_keys) {
    out += sep + k.first + "=" + keyText(k.second);
    sep = ",";
  }
  return out;
}

bool CimObjectPath::operator==(const CimObjectPath& other) const {
  if (!sameName(m_host, other.m_host) || !sameName(m_nameSpace, other.m_nameSpace) ||
      !sameName(m_className, other.m_className) || m_keys.size() != other.m_keys.size()) {
    return false;
  }
  for (const Key& k : m_keys) {
    const CimValue* v = other.key(k.first);
    if (v == nullptr || *v != k.second) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const CimObjectPath& path) {
  return out << path.toString();
}

}  // namespace Host
}  // namespace ZARN
