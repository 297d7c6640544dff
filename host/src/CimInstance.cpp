/*
 * Stores an instance's properties as an ordered list searched linearly by name. set() replaces the
 * value of a name already present, so a property keeps its first spelling and place.
 */
#include "zarn/host/CimInstance.h"

#include <ostream>

#include "Names.h"

namespace ZARN {
namespace Host {

CimInstance& CimInstance::set(const std::string& name, const CimValue& value) {
  for (Property& p : m_properties) {
    if (sameName(p.first, name)) {
      p.second = value;
      return *this;
    }
  }
  m_properties.emplace_back(name, value);
  return *this;
}

const CimValue* CimInstance::get(const std::string& name) const {
  for (const Property& p : m_properties) {
    if (sameName(p.first, name)) return &p.second;
  }
  return nullptr;
}

bool CimInstance::operator==(const CimInstance& other) const {
  // Order doesn't matter: with equal counts and the unique names that set() maintains, finding
  // each property of one side in the other is enough.
  if (m_path != other.m_path || m_properties.size() != other.m_properties.size()) return false;
  for (const Property& p : m_properties) {
    const CimValue* v = other.get(p.first);
    if (v == nullptr || *v != p.second) return false;
  }
  return true;
}

std::ostream& operator<<(std::ostream& out, const CimInstance& instance) {
  out << "instance " << instance.path().toString() << " {";
  for (const CimInstance::Property& p : instance.properties()) {
    out << ' ' << p.first << '=' << p.second.toString() << ';';
  }
  return out << " }";
}

}  // namespace Host
}  // namespace ZARN
