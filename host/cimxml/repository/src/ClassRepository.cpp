/*
 * Turns class declarations into classes that already hold their inherited features, and keeps them
 * beside the qualifier types. addMofFiles parses all its files before it adds anything, so a base
 * may stand in a later file than its subclass. add works on local containers and touches the
 * members only once every declaration has been resolved. The finished classes are owned by
 * m_storage; m_order, m_byName and the superClass links are plain pointers to them.
 */
#include "zarn/cimxml/repository/ClassRepository.h"

#include <functional>
#include <set>

#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/repository/MofReader.h"

namespace ZARN {
namespace CimXml {

namespace {

// Qualifiers of an override: the base's, with the override's own replacing
// those of the same name. Abstract does not come down to subclasses; for
// features the rest does.
QualifierList mergedQualifiers(const QualifierList& base, const QualifierList& own) {
  // Own qualifiers come first, then the base's that are not repeated: base [Key, Description("a")]
  // with own [Description("b")] gives Description("b"), Key.
  QualifierList out = own;
  for (const Qualifier& q : base) {
    if (findQualifier(own, q.name) == nullptr) out.push_back(q);
  }
  return out;
}

template <class Feature>
Feature* findIn(std::vector<Feature>& list, const std::string& name) {
  for (Feature& f : list) {
    if (sameName(f.name, name)) return &f;
  }
  return nullptr;
}

// Builds a class by copying the base's whole feature lists and laying the declaration's own
// features over them. The base must be resolved already, because no ancestor above it is visited.
std::unique_ptr<CimClass> resolve(const ClassDecl& decl, const CimClass* base) {
  std::unique_ptr<CimClass> cls(new CimClass());
  cls->name = decl.name;
  cls->superClass = base;
  cls->superClassName = base ? base->name : std::string();
  // Class qualifiers are taken from the declaration alone; unlike those of features, they are not
  // merged with the base's.
  cls->qualifiers = decl.qualifiers;
  if (base) {
    cls->properties = base->properties;
    cls->methods = base->methods;
    // The copies keep the classOrigin they had in the base; only the propagated mark changes.
    for (PropertyDecl& p : cls->properties) p.propagated = true;
    for (MethodDecl& m : cls->methods) m.propagated = true;
  }
  for (const PropertyDecl& own : decl.properties) {
    PropertyDecl p = own;
    p.classOrigin = decl.name;
    p.propagated = false;
    // An override takes the place of the inherited feature: base properties A, B with own B, C
    // give A, B, C.
    if (PropertyDecl* inherited = findIn(cls->properties, own.name)) {
      // Merged before the assignment below overwrites the inherited qualifiers.
      p.qualifiers = mergedQualifiers(inherited->qualifiers, own.qualifiers);
      *inherited = p;
    } else {
      cls->properties.push_back(p);
    }
  }
  for (const MethodDecl& own : decl.methods) {
    MethodDecl m = own;
    m.classOrigin = decl.name;
    m.propagated = false;
    if (MethodDecl* inherited = findIn(cls->methods, own.name)) {
      m.qualifiers = mergedQualifiers(inherited->qualifiers, own.qualifiers);
      *inherited = m;
    } else {
      cls->methods.push_back(m);
    }
  }
  return cls;
}

}  // namespace

bool ClassRepository::add(const std::vector<ClassDecl>& declarations, std::string* error) {
  std::map<std::string, const ClassDecl*> pending;
  for (const ClassDecl& d : declarations) {
    const std::string key = lowerName(d.name);
    // Checks the classes held already and this batch, both under lower-case keys, so names that
    // differ only in case clash.
    if (m_byName.count(key) || pending.count(key)) {
      *error = d.origin + ": class " + d.name + " is declared twice";
      return false;
    }
    pending[key] = &d;
  }
  // Resolve in declaration order, each class after its base.
  std::vector<std::unique_ptr<CimClass>> made;
  std::map<std::string, const CimClass*> madeByName;
  std::set<std::string> visiting;
  // Finds a class held before this call or made so far in it; null tells build that the class
  // still has to be made.
  auto lookup = [&](const std::string& key) -> const CimClass* {
    auto it = m_byName.find(key);
    if (it != m_byName.end()) return it->second;
    auto jt = madeByName.find(key);
    return jt != madeByName.end() ? jt->second : nullptr;
  };
  // Makes the base first by calling itself. With C : B, B : A and A listed in that order, the
  // first call fills `made` with A, B, C, and the later calls for B and A return at once.
  std::function<bool(const ClassDecl&)> build = [&](const ClassDecl& d) -> bool {
    const std::string key = lowerName(d.name);
    if (lookup(key)) return true;
    // `visiting` holds the classes whose bases are still being resolved, so meeting one again is a
    // cycle: A : B with B : A goes A, B, A and stops here.
    if (!visiting.insert(key).second) {
      *error = d.origin + ": class " + d.name + " derives from itself";
      return false;
    }
    const CimClass* base = nullptr;
    if (!d.superClass.empty()) {
      const std::string baseKey = lowerName(d.superClass);
      base = lookup(baseKey);
      if (base == nullptr) {
        auto it = pending.find(baseKey);
        if (it == pending.end()) {
          *error = d.origin + ": base class " + d.superClass + " of " + d.name + " is not declared";
          return false;
        }
        if (!build(*it->second)) return false;
        base = lookup(baseKey);
      }
    }
    made.push_back(resolve(d, base));
    // `made` may move its unique_ptrs as it grows, but the classes stay put on the heap, so this
    // pointer and the superClass links remain valid.
    madeByName[key] = made.back().get();
    visiting.erase(key);
    return true;
  };
  for (const ClassDecl& d : declarations) {
    if (!build(d)) return false;
  }
  // Keep the order of the declarations, not of resolution.
  for (const ClassDecl& d : declarations) {
    const std::string key = lowerName(d.name);
    for (std::unique_ptr<CimClass>& c : made) {
      // Entries moved to m_storage in earlier rounds are null, so c is tested before its name is
      // read.
      if (c && lowerName(c->name) == key) {
        m_order.push_back(c.get());
        m_byName[key] = c.get();
        m_storage.push_back(std::move(c));
        break;
      }
    }
  }
  return true;
}

bool ClassRepository::addQualifiers(const std::vector<QualifierDecl>& declarations, std::string* error) {
  // Starts with the names held already and grows with the batch, so both kinds of duplicate are
  // found before m_qualifiers changes.
  std::set<std::string> seen;
  for (const QualifierDecl& q : m_qualifiers) seen.insert(lowerName(q.name));
  for (const QualifierDecl& q : declarations) {
    if (!seen.insert(lowerName(q.name)).second) {
      *error = q.origin + ": qualifier " + q.name + " is declared twice";
      return false;
    }
  }
  m_qualifiers.insert(m_qualifiers.end(), declarations.begin(), declarations.end());
  return true;
}

bool ClassRepository::addMofFiles(const std::vector<std::string>& paths, std::string* error) {
  MofDeclarations declarations;
  for (const std::string& path : paths) {
    if (!readMofFile(path, &declarations, error)) return false;
  }
  // When the classes are refused, their files' qualifiers go again too.
  const std::size_t qualifiersBefore = m_qualifiers.size();
  if (!addQualifiers(declarations.qualifiers, error)) return false;
  if (add(declarations.classes, error)) return true;
  // The new qualifiers were appended at the end and add changed nothing, so cutting back to the
  // old size restores the repository.
  m_qualifiers.resize(qualifiersBefore);
  return false;
}

const QualifierDecl* ClassRepository::findQualifier(const std::string& name) const {
  for (const QualifierDecl& q : m_qualifiers) {
    if (sameName(q.name, name)) return &q;
  }
  return nullptr;
}

const CimClass* ClassRepository::find(const std::string& name) const {
  auto it = m_byName.find(lowerName(name));
  return it == m_byName.end() ? nullptr : it->second;
}

std::vector<const CimClass*> ClassRepository::subclasses(const std::string& name, bool deep) const {
  std::vector<const CimClass*> out;
  for (const CimClass* c : m_order) {
    // Classes without a base have an empty superClassName, which is how an empty `name` selects
    // the roots.
    if (sameName(c->superClassName, name)) {
      out.push_back(c);
      if (deep) {
        // Descendants go directly after their parent: for B and D under A, and C under B, asking
        // for A gives B, C, D. The recursion ends because add refuses cycles.
        std::vector<const CimClass*> below = subclasses(c->name, true);
        out.insert(out.end(), below.begin(), below.end());
      }
    }
  }
  return out;
}

}  // namespace CimXml
}  // namespace ZARN
