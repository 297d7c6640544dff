// Instances of described classes and the generic operations on them.
#ifndef CIMPLE_INSTANCE_H
#define CIMPLE_INSTANCE_H

#include "cimple/Meta_Class.h"
#include "cimple/Types.h"

namespace cimple {

// The first base of every generated class and method record. The framework
// makes instances from their descriptions: it allocates meta_class->size
// bytes and constructs each member at its offset, so a generated class must
// have no members other than its described Property and Ref members, no
// virtual functions, and Instance as its only base.
struct Instance {
  const Meta_Class* meta_class;
};

// A new instance: every property null, or holding its default when defaults
// is true. Null when mc is null or memory runs out.
Instance* create(const Meta_Class* mc, bool defaults = false);

// A deep copy (texts, arrays and referenced instances are copied); null for a
// null instance or when memory runs out.
Instance* clone(const Instance* instance);

// Frees the instance, its values and the instances its references hold. A
// null pointer is ignored.
void destroy(Instance* instance);

// True when both are of the same class and all key properties agree (value
// and null flag).
bool key_eq(const Instance* a, const Instance* b);

// Copies the key properties of src into dst (same class). False when the
// classes differ or memory runs out.
bool copy_keys(Instance* dst, const Instance* src);

// The address of a feature's member inside an instance.
inline void* feature_address(Instance* instance, uint32 offset) {
  return reinterpret_cast<char*>(instance) + offset;
}
inline const void* feature_address(const Instance* instance, uint32 offset) {
  return reinterpret_cast<const char*>(instance) + offset;
}

}  // namespace cimple

// The create/clone/destroy members of a generated class, as one-liners:
//
//   struct ZARN_Example : cimple::Instance {
//     cimple::Property<cimple::String> Name;
//     static const cimple::Meta_Class static_meta_class;
//     CIMPLE_INSTANCE_OPS(ZARN_Example)
//   };
#define CIMPLE_INSTANCE_OPS(CLASS)                                                  \
  static CLASS* create(bool defaults = false) {                                    \
    return static_cast<CLASS*>(::cimple::create(&CLASS::static_meta_class, defaults)); \
  }                                                                                 \
  CLASS* clone() const { return static_cast<CLASS*>(::cimple::clone(this)); }     \
  static void destroy(CLASS* instance) { ::cimple::destroy(instance); }

#endif  // CIMPLE_INSTANCE_H
