// A CIM instance: its object path (namespace, class, keys) and its
// properties in the order they were set.
#ifndef ZARN_HOST_CIMINSTANCE_H
#define ZARN_HOST_CIMINSTANCE_H

#include <string>
#include <utility>
#include <vector>

#include "zarn/host/CimObjectPath.h"
#include "zarn/host/CimValue.h"

namespace ZARN {
namespace Host {

class CimInstance {
 public:
  using Property = std::pair<std::string, CimValue>;

  CimInstance() = default;
  explicit CimInstance(CimObjectPath path) : m_path(std::move(path)) {}

  const CimObjectPath& path() const { return m_path; }
  void setPath(CimObjectPath path) { m_path = std::move(path); }
  const std::string& className() const { return m_path.className(); }

  const std::vector<Property>& properties() const { return m_properties; }
  // Sets or replaces a property (names compare without regard to case).
  CimInstance& set(const std::string& name, const CimValue& value);
  // Adds a property the caller knows the instance does not have (under any
  // case of its name), without looking for it.
  void addUnique(const std::string& name, const CimValue& value) { m_properties.emplace_back(name, value); }
  // Room for `count` properties, for a caller that knows how many follow.
  void reserve(std::size_t count) { m_properties.reserve(count); }
  // The property's value, or null when the instance has no such property.
  const CimValue* get(const std::string& name) const;

  bool operator==(const CimInstance& other) const;
  bool operator!=(const CimInstance& other) const { return !(*this == other); }

 private:
  CimObjectPath m_path;
  std::vector<Property> m_properties;
};

std::ostream& operator<<(std::ostream& out, const CimInstance& instance);

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_CIMINSTANCE_H
