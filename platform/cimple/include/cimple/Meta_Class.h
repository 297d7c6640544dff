// Class descriptions: what the framework knows of a CIM class, a method and
// its record, so that it can make, copy, free and convert instances without
// knowing their C++ types.
//
// A generated class lists every feature, inherited ones included, in CIM
// order: the base class's features in the base's order (an override keeps
// the place of what it overrides), then its own. The descriptions are
// constant data, so they are ready before any constructor of the module runs.
#ifndef CIMPLE_META_CLASS_H
#define CIMPLE_META_CLASS_H

#include <cstddef>

#include "cimple/Flags.h"
#include "cimple/Types.h"

namespace cimple {

struct Meta_Class;
struct Meta_Repository;

// The common head of all features; flags tell which kind it is.
struct Meta_Feature {
  uint32 flags;
  const char* name;
};

// A property of a class, or a parameter (or return_value) of a method record.
//
// value is the default or null. For BOOLEAN and the numeric codes it points
// to a value of the member's C++ type (a bool, a uint16, ...); for STRING and
// DATETIME to the text (for DATETIME the 25-character CIM text); for arrays to
// a Meta_Value_Array.
struct Meta_Property : Meta_Feature {
  uint16 type;       // a Type code
  sint32 subscript;  // 0 scalar, -1 array
  uint32 offset;     // of the Property<T> member in the instance struct
  const void* value;
};

// Default of an array property: elements of the member's element type (for
// STRING and DATETIME an array of const char* texts).
struct Meta_Value_Array {
  const void* elements;
  uint32 size;
};

// A reference property or parameter; the member at offset is a Ref<T>.
struct Meta_Reference : Meta_Feature {
  const Meta_Class* meta_class;  // the class referred to
  uint32 offset;
};

// One value a method returns and what it tells the caller; the schema
// files publish these as the method's ValueMap and Values.
struct Meta_Return_Value {
  uint32 value;
  const char* meaning;
};

// A method. Its record class (meta_class) lists the parameters in order and
// then return_value, an Out property of type return_type. The record class's
// name is the method's CIM name ("Create"); its flags are CIMPLE_FLAG_METHOD,
// plus CIMPLE_FLAG_STATIC for a static method.
//
// A subclass that documents the return values of an inherited method has its
// own description of it, sharing the base's record.
struct Meta_Method : Meta_Feature {
  const Meta_Class* meta_class;
  uint16 return_type;
  const Meta_Return_Value* return_values = nullptr;  // null when none are documented
  uint32 num_return_values = 0;
};

struct Meta_Class {
  uint32 flags;  // CIMPLE_FLAG_CLASS (| CIMPLE_FLAG_ABSTRACT), or CIMPLE_FLAG_METHOD for a record
  const char* name;
  const Meta_Feature* const* meta_features;
  uint32 num_meta_features;
  uint32 size;  // sizeof the instance struct
  const Meta_Class* super_meta_class;
  uint32 num_keys;
  const Meta_Repository* meta_repository;
};

struct Meta_Repository {
  const Meta_Class* const* meta_classes;
  uint32 num_meta_classes;
};

// The feature of that name (ASCII letter case ignored) in the class's list,
// then in its base classes'; null when there is none.
const Meta_Feature* find_feature(const Meta_Class* mc, const char* name);
// The same, restricted to features that have all the given flags.
const Meta_Feature* find_feature(const Meta_Class* mc, const char* name, uint32 flags);
const Meta_Property* find_property(const Meta_Class* mc, const char* name);
const Meta_Method* find_method(const Meta_Class* mc, const char* name);

// True when sub is ancestor or derives from it.
bool is_subclass(const Meta_Class* ancestor, const Meta_Class* sub);

// The class of that name in the repository (letter case ignored), or null.
const Meta_Class* find_meta_class(const Meta_Repository* repository, const char* name);

inline const Meta_Property* as_property(const Meta_Feature* f) {
  return f && (f->flags & CIMPLE_FLAG_PROPERTY) ? static_cast<const Meta_Property*>(f) : nullptr;
}
inline const Meta_Reference* as_reference(const Meta_Feature* f) {
  return f && (f->flags & CIMPLE_FLAG_REFERENCE) ? static_cast<const Meta_Reference*>(f) : nullptr;
}
inline const Meta_Method* as_method(const Meta_Feature* f) {
  return f && (f->flags & CIMPLE_FLAG_METHOD) ? static_cast<const Meta_Method*>(f) : nullptr;
}

}  // namespace cimple

// Offsets of members are taken with offsetof on classes that derive from
// Instance. Such classes are not standard-layout, so the compiler warns that
// offsetof is only conditionally supported there; GCC and Clang support it
// for classes without virtual bases, which instances never have. Surround the
// description definitions with these two macros:
//
//   CIMPLE_META_BEGIN
//   static const Meta_Property _X_Caption = {
//       {CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_READ, "Caption"}, STRING, 0,
//       CIMPLE_OFFSETOF(X, Caption), nullptr};
//   ...
//   CIMPLE_META_END
#define CIMPLE_META_BEGIN \
  _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")
#define CIMPLE_META_END _Pragma("GCC diagnostic pop")
#define CIMPLE_OFFSETOF(CLASS, MEMBER) static_cast< ::cimple::uint32>(offsetof(CLASS, MEMBER))

#endif  // CIMPLE_META_CLASS_H
