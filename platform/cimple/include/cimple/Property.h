// A property or parameter value together with its null flag.
#ifndef CIMPLE_PROPERTY_H
#define CIMPLE_PROPERTY_H

#include "cimple/Types.h"

namespace cimple {

// Default-made properties are null. The framework constructs, copies and
// frees the members of instances by their descriptions, so T is one of the
// value types of the type codes (or an Array of one).
template <class T>
struct Property {
  T value;
  uint8 null;

  Property() : value(), null(1) {}

  void set(const T& x) {
    value = x;
    null = 0;
  }
  // Empties the value and marks it null.
  void clear() {
    value = T();
    null = 1;
  }
  const T& get() const { return value; }
  bool is_null() const { return null != 0; }
};

}  // namespace cimple

#endif  // CIMPLE_PROPERTY_H
