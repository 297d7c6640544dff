/*
 * Builds, copies, compares and frees instances whose layout is known only at run time. The
 * Meta_Class gives the block size and the offsets of properties and references, and the functions
 * walk its feature list to reach them. dispatch_type turns a property's type number into a C++
 * type, which the lambdas receive through a tag. An instance owns what its references point to, so
 * clone and destroy recurse through them. Construction must cover all members before defaults or
 * copies are applied, because destroy runs on half-filled instances too.
 */
#include "cimple/Instance.h"

#include <cstring>
#include <new>

#include "cimple/Property.h"
#include "cimple/Ref.h"
#include "cimple/Value_Types.h"

namespace cimple {

namespace {

// One reference type serves whatever class is referred to; the target's own meta_class tells the
// real one.
typedef Ref<Instance> Any_Ref;

// The cast is unchecked: T must be the type that dispatch_type picks for this same property.
template <class T>
Property<T>* member(Instance* instance, const Meta_Property* mp) {
  return static_cast<Property<T>*>(feature_address(instance, mp->offset));
}
template <class T>
const Property<T>* member(const Instance* instance, const Meta_Property* mp) {
  return static_cast<const Property<T>*>(feature_address(instance, mp->offset));
}
Any_Ref* ref_member(Instance* instance, const Meta_Reference* mr) {
  return static_cast<Any_Ref*>(feature_address(instance, mr->offset));
}
const Any_Ref* ref_member(const Instance* instance, const Meta_Reference* mr) {
  return static_cast<const Any_Ref*>(feature_address(instance, mr->offset));
}

bool is_array(const Meta_Property* mp) { return mp->subscript != 0; }

// A default of the element type T as described in Meta_Property::value.
template <class T>
T element_default(const void* elements, uint32 i) {
  return static_cast<const T*>(elements)[i];
}
// String and Datetime defaults are kept as C strings, so the table holds char pointers and not
// objects of the element type.
template <>
String element_default<String>(const void* elements, uint32 i) {
  return String(static_cast<const char* const*>(elements)[i]);
}
template <>
Datetime element_default<Datetime>(const void* elements, uint32 i) {
  return Datetime(static_cast<const char* const*>(elements)[i]);
}

template <class T>
struct Default_Value {
  static T get(const void* value) { return *static_cast<const T*>(value); }
};
template <>
struct Default_Value<String> {
  static String get(const void* value) { return String(static_cast<const char*>(value)); }
};
template <>
struct Default_Value<Datetime> {
  static Datetime get(const void* value) { return Datetime(static_cast<const char*>(value)); }
};
template <class T>
struct Default_Value<Array<T>> {
  static Array<T> get(const void* value) {
    // An array default is a size and a pointer to elements: size 2 over {4, 9} appends 4, then 9.
    // Size 0 gives an empty array.
    const Meta_Value_Array* mva = static_cast<const Meta_Value_Array*>(value);
    Array<T> a;
    for (uint32 i = 0; i < mva->size; ++i) a.append(element_default<T>(mva->elements, i));
    return a;
  }
};

// Zeroed memory is not yet a Property or a Ref. Each needs its constructor before anything may
// assign to it or destroy it.
void construct_members(Instance* instance) {
  const Meta_Class* mc = instance->meta_class;
  for (uint32 i = 0; i < mc->num_meta_features; ++i) {
    const Meta_Feature* f = mc->meta_features[i];
    if (const Meta_Property* mp = as_property(f)) {
      dispatch_type(mp->type, is_array(mp), [&](auto tag) {
        typedef typename decltype(tag)::type T;
        new (feature_address(instance, mp->offset)) Property<T>();
      });
    } else if (const Meta_Reference* mr = as_reference(f)) {
      new (feature_address(instance, mr->offset)) Any_Ref();
    }
  }
}

// May throw when memory runs out; the caller frees the instance then.
void apply_defaults(Instance* instance) {
  const Meta_Class* mc = instance->meta_class;
  for (uint32 i = 0; i < mc->num_meta_features; ++i) {
    const Meta_Property* mp = as_property(mc->meta_features[i]);
    // Features that are not properties, and properties without a declared default, stay as
    // constructed.
    if (!mp || !mp->value) continue;
    dispatch_type(mp->type, is_array(mp), [&](auto tag) {
      typedef typename decltype(tag)::type T;
      member<T>(instance, mp)->set(Default_Value<T>::get(mp->value));
    });
  }
}

// May throw when memory runs out; dst stays destroyable whatever was copied.
bool copy_members(Instance* dst, const Instance* src, bool keys_only) {
  // The source's class drives the walk for both sides, so dst must be of the same class. clone
  // creates it that way and copy_keys checks it.
  const Meta_Class* mc = src->meta_class;
  for (uint32 i = 0; i < mc->num_meta_features; ++i) {
    const Meta_Feature* f = mc->meta_features[i];
    if (keys_only && !(f->flags & CIMPLE_FLAG_KEY)) continue;
    if (const Meta_Property* mp = as_property(f)) {
      dispatch_type(mp->type, is_array(mp), [&](auto tag) {
        typedef typename decltype(tag)::type T;
        *member<T>(dst, mp) = *member<T>(src, mp);
      });
    } else if (const Meta_Reference* mr = as_reference(f)) {
      const Any_Ref* from = ref_member(src, mr);
      Any_Ref* to = ref_member(dst, mr);
      if (from->value) {
        // A deep copy, so that each side can free its own target.
        Instance* copy = clone(from->value);
        if (!copy) return false;
        to->set(copy);
      } else {
        to->set(nullptr);
        // Copied after set, so the flag ends up as in the source whatever set does to it.
        to->null = from->null;
      }
    }
  }
  return true;
}

}  // namespace

Instance* create(const Meta_Class* mc, bool defaults) {
  // A size smaller than the Instance header could not even hold the meta_class pointer.
  if (!mc || mc->size < sizeof(Instance)) return nullptr;
  void* memory = ::operator new(mc->size, std::nothrow);
  if (!memory) return nullptr;
  std::memset(memory, 0, mc->size);
  Instance* instance = new (memory) Instance{mc};
  construct_members(instance);
  if (defaults) {
    try {
      apply_defaults(instance);
    } catch (...) {
      // Works at any point of apply_defaults, since all members were constructed before it began.
      destroy(instance);
      return nullptr;
    }
  }
  return instance;
}

Instance* clone(const Instance* instance) {
  if (!instance || !instance->meta_class) return nullptr;
  // Defaults would be wasted here, as the copy overwrites each property and reference.
  Instance* copy = create(instance->meta_class, false);
  if (!copy) return nullptr;
  bool ok = false;
  try {
    ok = copy_members(copy, instance, false);
  } catch (...) {
    ok = false;
  }
  if (!ok) {
    destroy(copy);
    return nullptr;
  }
  return copy;
}

// Frees the whole tree below the instance. An instance without a class loses only its memory,
// since its members cannot be found.
void destroy(Instance* instance) {
  if (!instance) return;
  const Meta_Class* mc = instance->meta_class;
  if (mc) {
    for (uint32 i = 0; i < mc->num_meta_features; ++i) {
      const Meta_Feature* f = mc->meta_features[i];
      if (const Meta_Property* mp = as_property(f)) {
        dispatch_type(mp->type, is_array(mp), [&](auto tag) {
          typedef typename decltype(tag)::type T;
          member<T>(instance, mp)->~Property<T>();
        });
      } else if (const Meta_Reference* mr = as_reference(f)) {
        // release gives up the target, so it is freed here and the reference no longer holds it.
        destroy(ref_member(instance, mr)->release());
      }
    }
  }
  ::operator delete(instance, std::nothrow);
}

// Two null pointers are equal, one null is not. Classes are compared by address. With no key
// features, two instances of one class are equal.
bool key_eq(const Instance* a, const Instance* b) {
  if (!a || !b) return a == b;
  const Meta_Class* mc = a->meta_class;
  if (mc != b->meta_class) return false;
  for (uint32 i = 0; i < mc->num_meta_features; ++i) {
    const Meta_Feature* f = mc->meta_features[i];
    if (!(f->flags & CIMPLE_FLAG_KEY)) continue;
    bool same = true;
    if (const Meta_Property* mp = as_property(f)) {
      dispatch_type(mp->type, is_array(mp), [&](auto tag) {
        typedef typename decltype(tag)::type T;
        const Property<T>* x = member<T>(a, mp);
        const Property<T>* y = member<T>(b, mp);
        // Values count only when neither side is null: null equals null whatever value lies
        // beneath, and null differs from 5.
        same = x->null == y->null && (x->null || x->value == y->value);
      });
    } else if (const Meta_Reference* mr = as_reference(f)) {
      same = key_eq(ref_member(a, mr)->value, ref_member(b, mr)->value);
    }
    if (!same) return false;
  }
  return true;
}

// After false, dst may already hold some of the source's keys.
bool copy_keys(Instance* dst, const Instance* src) {
  if (!dst || !src || dst->meta_class != src->meta_class) return false;
  try {
    return copy_members(dst, src, true);
  } catch (...) {
    return false;
  }
}

}  // namespace cimple
