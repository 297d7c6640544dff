/*
 * Maps the CIM value types to their names in MOF and in the framework, and a MOF name back to its
 * type. One table serves both directions: the name functions index it by the enumerator's number,
 * while the reverse lookup scans it.
 */
#include "ClassDescription.h"

namespace zarn_classgen {

namespace {

struct TypeNames {
  ValueType type;
  const char* mof;
  const char* code;
  const char* cpp;
};

// The rows stand in the order of the ValueType enumerators, because names() uses the enumerator's
// number as the index: kUint16 is 3 and finds the fourth row. A new enumerator needs its row at
// the same position.
const TypeNames kTypes[] = {
    {ValueType::kBoolean, "boolean", "BOOLEAN", "boolean"},
    {ValueType::kUint8, "uint8", "UINT8", "uint8"},
    {ValueType::kSint8, "sint8", "SINT8", "sint8"},
    {ValueType::kUint16, "uint16", "UINT16", "uint16"},
    {ValueType::kSint16, "sint16", "SINT16", "sint16"},
    {ValueType::kUint32, "uint32", "UINT32", "uint32"},
    {ValueType::kSint32, "sint32", "SINT32", "sint32"},
    {ValueType::kUint64, "uint64", "UINT64", "uint64"},
    {ValueType::kSint64, "sint64", "SINT64", "sint64"},
    {ValueType::kReal32, "real32", "REAL32", "real32"},
    {ValueType::kReal64, "real64", "REAL64", "real64"},
    {ValueType::kChar16, "char16", "CHAR16", "char16"},
    {ValueType::kString, "string", "STRING", "String"},
    {ValueType::kDatetime, "datetime", "DATETIME", "Datetime"},
};

const TypeNames& names(ValueType type) { return kTypes[static_cast<int>(type)]; }

}  // namespace

const char* mofName(ValueType type) { return names(type).mof; }
const char* typeCode(ValueType type) { return names(type).code; }
const char* cppName(ValueType type) { return names(type).cpp; }

bool valueTypeFromMof(const std::string& name, ValueType* type) {
  for (const TypeNames& t : kTypes) {
    std::string mof = t.mof;
    if (name.size() != mof.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) {
      char c = name[i];
      // Only the argument is folded, so the table's MOF names must stay in lower case to match.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
      same = c == mof[i];
    }
    if (same) {
      *type = t.type;
      return true;
    }
  }
  return false;
}

}  // namespace zarn_classgen
