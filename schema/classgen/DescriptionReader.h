// Reads one class description: a class declaration in MOF syntax, limited to
// what the module's class tables carry.
//
//   // What the class is (this comment heads the generated header).
//   [Abstract]
//   class CIM_Job : CIM_LogicalElement
//   {
//       [Read, Write] uint32 JobRunTimes = 1;
//       [ValueMap {"0", "1"}, Values {"Done", "Refused"}]
//       uint32 KillJob(
//           [In] boolean DeleteOnKill);
//   };
//
// Qualifiers: Abstract on the class; Key, Read, Write, Required and
// Override("Name") on properties; Static, Override("Name"), ValueMap and
// Values (the documented return values) on methods; In, In(false), Out and
// Required on parameters. Parameters may be references ("CIM_ConcreteJob REF
// Job"); properties may not. Defaults are allowed on scalar boolean, integer,
// string and datetime properties.
#ifndef ZARN_CLASSGEN_DESCRIPTIONREADER_H
#define ZARN_CLASSGEN_DESCRIPTIONREADER_H

#include <string>

#include "ClassDescription.h"

namespace zarn_classgen {

// Parses text, read from the file named file. On failure returns false and
// sets error to "file:line: what is wrong".
bool readDescription(const std::string& text, const std::string& file, ClassDescription* out,
                     std::string* error);

}  // namespace zarn_classgen

#endif
