// The module's classes with what each one inherits.
//
// A class lists its base's features in the base's order, an override taking
// the place of what it overrides, then its own new features in the order it
// declares them. An inherited feature keeps the description object of the
// class that declared (or last overrode) it, so ClassTree records for every
// feature which class that is; an overriding method keeps using the method
// record of the class that first declared the method.
#ifndef ZARN_CLASSGEN_CLASSTREE_H
#define ZARN_CLASSGEN_CLASSTREE_H

#include <deque>
#include <string>
#include <vector>

#include "ClassDescription.h"

namespace zarn_classgen {

struct ClassFeature {
  const Feature* feature = nullptr;
  const ClassDescription* declaredBy = nullptr;   // whose description object it is
  const ClassDescription* recordOwner = nullptr;  // a method's: whose record it uses
};

struct ResolvedClass {
  const ClassDescription* description = nullptr;
  const ResolvedClass* base = nullptr;  // null for a root class
  std::vector<ClassFeature> features;   // inherited and own, in CIM order
  unsigned keys = 0;

  const std::string& name() const { return description->name; }
  // The features this class's description declares (new ones and overrides),
  // in the order of the features list.
  std::vector<const ClassFeature*> ownFeatures() const;
};

class ClassTree {
 public:
  // Resolves the classes in the order given, which is the repository's: a
  // base class comes before the classes that derive from it. The
  // descriptions must outlive the tree. On failure returns false with
  // error "file:line: what is wrong".
  bool build(const std::vector<ClassDescription>& classes, std::string* error);

  const std::deque<ResolvedClass>& classes() const { return classes_; }
  const ResolvedClass* find(const std::string& name) const;

 private:
  bool resolve(const ClassDescription& c, const std::vector<ClassDescription>& all, std::string* error);

  std::deque<ResolvedClass> classes_;
};

}  // namespace zarn_classgen

#endif
