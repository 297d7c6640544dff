// A CIM object path: host, namespace, class name and keys. A path without
// keys names a class (for enumerations and static methods).
#ifndef ZARN_HOST_CIMOBJECTPATH_H
#define ZARN_HOST_CIMOBJECTPATH_H

#include <string>
#include <utility>
#include <vector>

#include "zarn/host/CimValue.h"

namespace ZARN {
namespace Host {

class CimObjectPath {
 public:
  using Key = std::pair<std::string, CimValue>;

  CimObjectPath() = default;
  CimObjectPath(std::string nameSpace, std::string className)
      : m_nameSpace(std::move(nameSpace)), m_className(std::move(className)) {}

  const std::string& nameSpace() const { return m_nameSpace; }
  const std::string& className() const { return m_className; }
  const std::string& host() const { return m_host; }
  const std::vector<Key>& keys() const { return m_keys; }

  void setNameSpace(std::string ns) { m_nameSpace = std::move(ns); }
  void setClassName(std::string cn) { m_className = std::move(cn); }
  void setHost(std::string host) { m_host = std::move(host); }
  // Adds a key, or replaces the one of the same name (names compare without
  // regard to letter case, as CIM names do).
  CimObjectPath& addKey(const std::string& name, const CimValue& value);
  // The key's value, or null when there is no such key.
  const CimValue* key(const std::string& name) const;

  // Client notation: [//host/]namespace:Class[.Key="value",Num=5,...]
  std::string toString() const;

  // Equal when host, namespace and class agree without regard to case and
  // the keys agree as a set (names without case, values exactly).
  bool operator==(const CimObjectPath& other) const;
  bool operator!=(const CimObjectPath& other) const { return !(*this == other); }

 private:
  std::string m_nameSpace;
  std::string m_className;
  std::string m_host;
  std::vector<Key> m_keys;
};

std::ostream& operator<<(std::ostream& out, const CimObjectPath& path);

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_CIMOBJECTPATH_H
