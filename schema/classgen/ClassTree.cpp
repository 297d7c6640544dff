/*
 * Works out what each described class inherits and checks that the descriptions fit together.
 * build() takes the classes one by one; resolve() copies the feature list of the already resolved
 * base, then puts overrides in place and appends new features. The results hold pointers into the
 * caller's descriptions and to each other, and pointer identity tells whose feature is whose, so
 * the descriptions must neither move nor change while the tree is in use.
 */
#include "ClassTree.h"

namespace zarn_classgen {

namespace {

bool sameName(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

bool fail(const ClassDescription& c, int line, const std::string& message, std::string* error) {
  *error = c.file + ":" + std::to_string(line) + ": " + message;
  return false;
}

bool sameParameters(const std::vector<Parameter>& a, const std::vector<Parameter>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const Parameter &x = a[i], &y = b[i];
    // Position and exact spelling count. The value type and array flag are skipped for references,
    // where referenceClass says what the parameter is.
    if (x.name != y.name || x.reference != y.reference || x.referenceClass != y.referenceClass ||
        (!x.reference && (x.type != y.type || x.array != y.array)) || x.in != y.in || x.out != y.out ||
        x.required != y.required)
      return false;
  }
  return true;
}

// Why an override does not fit what it overrides, or empty when it fits.
std::string overrideMismatch(const Feature& own, const ClassFeature& inherited) {
  const Feature& base = *inherited.feature;
  const std::string from = " of " + inherited.declaredBy->name + "." + base.name;
  if (own.isMethod() != base.isMethod())
    return own.name + " overrides a " + (base.isMethod() ? "method" : "property") + " with a " +
           (own.isMethod() ? "method" : "property");
  if (!own.isMethod()) {
    // Only type and arrayness are fixed; qualifiers such as Key or Write and the default may
    // differ from the base's.
    if (own.type != base.type || own.array != base.array)
      return "an override keeps the type" + from + " (" + mofName(base.type) + (base.array ? "[]" : "") + ")";
    return std::string();
  }
  if (own.type != base.type)
    return std::string("an override keeps the return type") + from + " (" + mofName(base.type) + ")";
  if (own.isStatic != base.isStatic)
    return std::string("an override keeps") + (base.isStatic ? " Static" : " the method non-static") + from;
  if (!sameParameters(own.parameters, base.parameters))
    return "an override keeps the parameters" + from + ", their types and qualifiers";
  return std::string();
}

}  // namespace

std::vector<const ClassFeature*> ResolvedClass::ownFeatures() const {
  std::vector<const ClassFeature*> own;
  // Compares addresses, not names. With a base listing A, B and a class declaring C and then an
  // override of B, the list is A, B, C and the result is B, C.
  for (const ClassFeature& f : features)
    if (f.declaredBy == description) own.push_back(&f);
  return own;
}

const ResolvedClass* ClassTree::find(const std::string& name) const {
  for (const ResolvedClass& c : classes_)
    if (sameName(c.name(), name)) return &c;
  return nullptr;
}

bool ClassTree::build(const std::vector<ClassDescription>& classes, std::string* error) {
  classes_.clear();
  for (const ClassDescription& c : classes) {
    // Runs before resolve() adds the class, so a hit is an earlier description whose name differs
    // at most in case.
    if (const ResolvedClass* other = find(c.name))
      return fail(c, c.line, "class " + c.name + " is described twice (also in " + other->description->file + ")",
                  error);
    if (!resolve(c, classes, error)) return false;
  }
  return true;
}

bool ClassTree::resolve(const ClassDescription& c, const std::vector<ClassDescription>& all, std::string* error) {
  ResolvedClass r;
  r.description = &c;
  if (!c.base.empty()) {
    // The pointer stays valid as more classes are added, because push_back on a deque leaves
    // references to its elements intact; a vector could move them.
    r.base = find(c.base);
    if (!r.base) {
      // Tells a base that is listed too late from one that is not described at all.
      for (const ClassDescription& other : all)
        if (sameName(other.name, c.base))
          return fail(c, c.line, "base class " + c.base + " must come before " + c.name + " in the class list",
                      error);
      return fail(c, c.line, "unknown base class " + c.base, error);
    }
    // find() ignores case, so the exact spelling is checked separately.
    if (r.base->name() != c.base)
      return fail(c, c.line, "the base class is spelt " + r.base->name() + ", not " + c.base, error);
    r.features = r.base->features;
  }
  for (const Feature& f : c.features) {
    size_t at = 0;
    while (at < r.features.size() && !sameName(r.features[at].feature->name, f.name)) ++at;
    bool inherited = at < r.features.size();
    if (f.overrides) {
      if (!inherited)
        return fail(c, f.line,
                    f.name + " overrides nothing: " +
                        (r.base ? r.base->name() + " has no feature of that name" : c.name + " has no base class"),
                    error);
      std::string mismatch = overrideMismatch(f, r.features[at]);
      if (!mismatch.empty()) return fail(c, f.line, mismatch, error);
      // recordOwner is left alone: if A declares a method and B overrides it, declaredBy becomes B
      // while recordOwner stays A.
      r.features[at].feature = &f;
      r.features[at].declaredBy = &c;
    } else if (inherited) {
      return fail(c, f.line,
                  c.name + " inherits " + f.name + " from " + r.features[at].declaredBy->name +
                      "; to change it there, mark it Override(\"" + f.name + "\")",
                  error);
    } else {
      // Only a new method gets a record owner, the class itself; for a property it is null.
      r.features.push_back(ClassFeature{&f, &c, f.isMethod() ? &c : nullptr});
    }
    for (const Parameter& p : f.parameters) {
      if (!p.reference) continue;
      bool known = false;
      // Searches the full list, not just the classes resolved so far, so a parameter may refer to
      // a later class or to its own. The spelling must match exactly.
      for (const ClassDescription& other : all) known = known || other.name == p.referenceClass;
      if (!known) return fail(c, p.line, "parameter " + p.name + " refers to unknown class " + p.referenceClass, error);
    }
  }
  // Counted on the finished list, so an overridden property counts by the override's own Key
  // qualifier.
  for (const ClassFeature& f : r.features)
    if (!f.feature->isMethod() && f.feature->key) ++r.keys;
  classes_.push_back(r);
  return true;
}

}  // namespace zarn_classgen
