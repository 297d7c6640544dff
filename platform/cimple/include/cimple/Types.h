// Scalar aliases and the type codes that class descriptions use.
#ifndef CIMPLE_TYPES_H
#define CIMPLE_TYPES_H

#include <cstddef>
#include <cstdint>

namespace cimple {

typedef bool boolean;
typedef std::uint8_t uint8;
typedef std::int8_t sint8;
typedef std::uint16_t uint16;
typedef std::int16_t sint16;
typedef std::uint32_t uint32;
typedef std::int32_t sint32;
typedef std::uint64_t uint64;
typedef std::int64_t sint64;
typedef float real32;
typedef double real64;
typedef std::uint16_t char16;

// The value type of a property or parameter. Whether it is an array is told
// by the feature's subscript, not by the code.
enum Type {
  BOOLEAN,
  UINT8,
  SINT8,
  UINT16,
  SINT16,
  UINT32,
  SINT32,
  UINT64,
  SINT64,
  REAL32,
  REAL64,
  CHAR16,
  STRING,
  DATETIME
};

// The CIM name of a type code ("uint16", "datetime", ...); "unknown" for a
// code outside the enumeration.
const char* type_name(uint16 type);

}  // namespace cimple

#endif  // CIMPLE_TYPES_H
