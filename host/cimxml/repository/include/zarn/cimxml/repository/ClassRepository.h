// The classes the host knows, each with everything it inherits, and the
// qualifier types declared for them, looked up by name without regard to
// case. Built once at start-up and read-only after,
// so any number of request threads may read it.
#ifndef ZARN_CIMXML_CLASSREPOSITORY_H
#define ZARN_CIMXML_CLASSREPOSITORY_H

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "zarn/cimxml/repository/CimClass.h"
#include "zarn/cimxml/repository/QualifierDecl.h"

namespace ZARN {
namespace CimXml {

class ClassRepository {
 public:
  ClassRepository() = default;
  ClassRepository(const ClassRepository&) = delete;
  ClassRepository& operator=(const ClassRepository&) = delete;

  // Adds the declarations, each after its base (which may come later in the
  // list or be known already). False with `error` for a class declared
  // twice, a base that is nowhere declared, or a cycle; nothing is added
  // then.
  bool add(const std::vector<ClassDecl>& declarations, std::string* error);

  // Adds qualifier type declarations; false with `error` for one declared
  // twice, and nothing is added then.
  bool addQualifiers(const std::vector<QualifierDecl>& declarations, std::string* error);

  // Reads the MOF files in order and adds their qualifier types and classes.
  bool addMofFiles(const std::vector<std::string>& paths, std::string* error);

  const QualifierDecl* findQualifier(const std::string& name) const;
  // Every qualifier type, in the order added.
  const std::vector<QualifierDecl>& qualifiers() const { return m_qualifiers; }

  const CimClass* find(const std::string& name) const;

  // Every class, in the order added.
  const std::vector<const CimClass*>& classes() const { return m_order; }

  // The classes whose base is `name` (the classes without a base when `name`
  // is empty); with `deep`, their descendants too, each after its base.
  std::vector<const CimClass*> subclasses(const std::string& name, bool deep) const;

 private:
  std::vector<std::unique_ptr<CimClass>> m_storage;
  std::vector<const CimClass*> m_order;
  std::map<std::string, const CimClass*> m_byName;  // lower-case names
  std::vector<QualifierDecl> m_qualifiers;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CLASSREPOSITORY_H
