// The classes one namespace shows of the class repository: the classes
// picked for it and every class they inherit from, so that the namespace's
// class tree is whole from its roots down. Class operations and instance
// requests of the namespace see only these; the repository stays one for
// every namespace. Read-only after construction.
#ifndef ZARN_CIMXML_NAMESPACECLASSES_H
#define ZARN_CIMXML_NAMESPACECLASSES_H

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "zarn/cimxml/repository/CimClass.h"
#include "zarn/cimxml/repository/ClassRepository.h"

namespace ZARN {
namespace CimXml {

class NamespaceClasses {
 public:
  // Shows the classes `picked` chooses, and their bases.
  NamespaceClasses(const ClassRepository& classes, const std::function<bool(const CimClass&)>& picked);

  bool shows(const CimClass* cls) const { return m_shown.count(cls) != 0; }
  // The class of that name when the namespace shows it, else null.
  const CimClass* find(const std::string& name) const;
  // ClassRepository::subclasses, of the classes shown only.
  std::vector<const CimClass*> subclasses(const std::string& name, bool deep) const;

 private:
  const ClassRepository& m_classes;
  std::set<const CimClass*> m_shown;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_NAMESPACECLASSES_H
