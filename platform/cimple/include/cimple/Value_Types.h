// The C++ type behind each type code, for code that handles members by
// their descriptions.
#ifndef CIMPLE_VALUE_TYPES_H
#define CIMPLE_VALUE_TYPES_H

#include "cimple/Array.h"
#include "cimple/Datetime.h"
#include "cimple/String.h"
#include "cimple/Types.h"

namespace cimple {

template <class T>
struct Type_Tag {
  typedef T type;
};

// Calls f(Type_Tag<T>()) with T the scalar C++ type of the code (bool,
// uint16, String, Datetime, ...), or Array<that type> when array is true.
// Returns false, without calling f, for an unknown code.
template <class F>
bool dispatch_type(uint16 type, bool array, F&& f) {
#define CIMPLE_DISPATCH_CASE(CODE, T) \
  case CODE:                          \
    if (array)                        \
      f(Type_Tag<Array<T>>());        \
    else                              \
      f(Type_Tag<T>());               \
    return true;
  switch (type) {
    CIMPLE_DISPATCH_CASE(BOOLEAN, boolean)
    CIMPLE_DISPATCH_CASE(UINT8, uint8)
    CIMPLE_DISPATCH_CASE(SINT8, sint8)
    CIMPLE_DISPATCH_CASE(UINT16, uint16)
    CIMPLE_DISPATCH_CASE(SINT16, sint16)
    CIMPLE_DISPATCH_CASE(UINT32, uint32)
    CIMPLE_DISPATCH_CASE(SINT32, sint32)
    CIMPLE_DISPATCH_CASE(UINT64, uint64)
    CIMPLE_DISPATCH_CASE(SINT64, sint64)
    CIMPLE_DISPATCH_CASE(REAL32, real32)
    CIMPLE_DISPATCH_CASE(REAL64, real64)
    CIMPLE_DISPATCH_CASE(CHAR16, char16)
    CIMPLE_DISPATCH_CASE(STRING, String)
    CIMPLE_DISPATCH_CASE(DATETIME, Datetime)
    default:
      return false;
  }
#undef CIMPLE_DISPATCH_CASE
}

}  // namespace cimple

#endif  // CIMPLE_VALUE_TYPES_H
