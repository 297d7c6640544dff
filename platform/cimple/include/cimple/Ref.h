// Reference-valued properties and parameters.
#ifndef CIMPLE_REF_H
#define CIMPLE_REF_H

#include "cimple/Instance.h"
#include "cimple/Types.h"

namespace cimple {

// Holds the instance a reference names (its key properties identify the
// object; its class gives the class name). The holder owns the instance:
// set() frees the one held before, clear() frees it, and the framework's
// clone and destroy deep-copy and free it. Null when default-made.
//
// Not copyable: copying would share ownership. Copy through clone().
template <class T>
struct Ref {
  T* value;
  uint8 null;

  Ref() : value(nullptr), null(1) {}
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  // Takes ownership of instance; a null instance makes the reference null.
  void set(T* instance) {
    if (value && value != instance) ::cimple::destroy(value);
    value = instance;
    null = instance ? 0 : 1;
  }
  void clear() { set(nullptr); }
  T* get() const { return value; }
  // Hands the instance to the caller and leaves the reference null.
  T* release() {
    T* p = value;
    value = nullptr;
    null = 1;
    return p;
  }
  bool is_null() const { return null != 0 || value == nullptr; }
};

}  // namespace cimple

#endif  // CIMPLE_REF_H
