/*
 * Narrows a class repository to the classes a predicate picks plus all of their superclasses, and
 * filters lookups by name and by subclass through that set.
 */
#include "zarn/cimxml/repository/NamespaceClasses.h"

namespace ZARN {
namespace CimXml {

NamespaceClasses::NamespaceClasses(const ClassRepository& classes,
                                   const std::function<bool(const CimClass&)>& picked)
    : m_classes(classes) {
  for (const CimClass* c : classes.classes()) {
    if (!picked(*c)) continue;
    // The walk stops at the first class already in the set, because its superclasses went in with
    // it.
    for (const CimClass* up = c; up && m_shown.insert(up).second; up = up->superClass) {
    }
  }
}

const CimClass* NamespaceClasses::find(const std::string& name) const {
  const CimClass* cls = m_classes.find(name);
  return shows(cls) ? cls : nullptr;
}

std::vector<const CimClass*> NamespaceClasses::subclasses(const std::string& name, bool deep) const {
  std::vector<const CimClass*> out;
  for (const CimClass* c : m_classes.subclasses(name, deep)) {
    if (shows(c)) out.push_back(c);
  }
  return out;
}

}  // namespace CimXml
}  // namespace ZARN
