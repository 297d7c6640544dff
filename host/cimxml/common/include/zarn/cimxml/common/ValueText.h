// CIM values as text, the way CIM-XML carries them in VALUE elements and
// MOF writes them: type names, and scalars to and from text.
//
//   boolean    TRUE / FALSE (read without regard to case)
//   integers   decimal, or hexadecimal with 0x; range-checked for the type
//   reals      decimal floating point
//   char16     one character (UTF-8 on the wire)
//   datetime   the 25-character CIM datetime text
//   string     the text as it stands
#ifndef ZARN_CIMXML_VALUETEXT_H
#define ZARN_CIMXML_VALUETEXT_H

#include <string>

#include "zarn/host/CimValue.h"
#include "zcmpi/types.h"

namespace ZARN {
namespace CimXml {

// "uint16", "string", "datetime", ..., "reference" for CMPI_ref; the array
// bit is ignored. Null for a type that has no CIM name.
const char* cimTypeName(CMPIType type);

// The CMPI type of a CIM type name ("reference" and "ref" give CMPI_ref);
// false for anything else. Names compare without regard to case.
bool cimTypeFromName(const std::string& name, CMPIType* type);

// Converts `text` to a non-null scalar of `type` (not reference or
// instance). False, with `why` saying what is wrong, when the text is not a
// value of the type.
bool parseScalar(const std::string& text, CMPIType type, Host::CimValue* out, std::string* why);

// The text of a non-null scalar value (reals with enough digits to read
// back the same value). Empty for references, instances and nulls.
std::string formatScalar(const Host::CimValue& value);

// Appends the UTF-8 encoding of a code point.
void appendUtf8(std::string& out, unsigned codePoint);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_VALUETEXT_H
