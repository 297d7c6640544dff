/*
 * Finds features and classes by name in the class descriptions. Names go through eqi, so letter
 * case is ignored, and the first match in list order wins. Null arguments give null or false
 * instead of a failure.
 */
#include "cimple/Meta_Class.h"

#include "cimple/String.h"

namespace cimple {

const Meta_Feature* find_feature(const Meta_Class* mc, const char* name, uint32 flags) {
  if (!name) return nullptr;
  // Generated lists already hold the inherited features; the walk up the
  // bases only matters for descriptions that list their own features alone.
  for (; mc; mc = mc->super_meta_class) {
    for (uint32 i = 0; i < mc->num_meta_features; ++i) {
      const Meta_Feature* f = mc->meta_features[i];
      // All bits asked for must be set, so flags 0 accepts any feature. A class is searched before
      // its base, so its own feature hides an inherited one of that name.
      if (f && (f->flags & flags) == flags && eqi(f->name, name)) return f;
    }
  }
  return nullptr;
}

const Meta_Feature* find_feature(const Meta_Class* mc, const char* name) {
  return find_feature(mc, name, 0);
}

const Meta_Property* find_property(const Meta_Class* mc, const char* name) {
  return as_property(find_feature(mc, name, CIMPLE_FLAG_PROPERTY));
}

const Meta_Method* find_method(const Meta_Class* mc, const char* name) {
  return as_method(find_feature(mc, name, CIMPLE_FLAG_METHOD));
}

// A class counts as its own subclass. Descriptions are compared by address, not by name.
bool is_subclass(const Meta_Class* ancestor, const Meta_Class* sub) {
  if (!ancestor) return false;
  for (; sub; sub = sub->super_meta_class) {
    if (sub == ancestor) return true;
  }
  return false;
}

const Meta_Class* find_meta_class(const Meta_Repository* repository, const char* name) {
  if (!repository || !name) return nullptr;
  for (uint32 i = 0; i < repository->num_meta_classes; ++i) {
    const Meta_Class* mc = repository->meta_classes[i];
    if (mc && eqi(mc->name, name)) return mc;
  }
  return nullptr;
}

}  // namespace cimple
