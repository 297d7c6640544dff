/*
 * Maps a type number to its lower-case CIM type name. The strings are literals, so callers may
 * keep the pointer and must not free it.
 */
#include "cimple/Types.h"

namespace cimple {

const char* type_name(uint16 type) {
  switch (type) {
    case BOOLEAN: return "boolean";
    case UINT8: return "uint8";
    case SINT8: return "sint8";
    case UINT16: return "uint16";
    case SINT16: return "sint16";
    case UINT32: return "uint32";
    case SINT32: return "sint32";
    case UINT64: return "uint64";
    case SINT64: return "sint64";
    case REAL32: return "real32";
    case REAL64: return "real64";
    case CHAR16: return "char16";
    case STRING: return "string";
    case DATETIME: return "datetime";
    // The argument is a plain uint16, so numbers outside the listed types can arrive.
    default: return "unknown";
  }
}

}  // namespace cimple
