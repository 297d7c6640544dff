// Writes CIM classes as MOF text from the module's compiled class descriptions.
//
// The compiled descriptions are generated from the class descriptions in
// schema/classes, the one source of truth for the classes; the MOF files that
// brokers compile are generated from the compiled ones by zarn-mofgen and
// checked in, so what brokers read is what the module serves.
#ifndef ZARN_SCHEMA_MOFWRITER_H
#define ZARN_SCHEMA_MOFWRITER_H

#include <string>
#include <vector>

#include <cimple/cimple.h>

namespace zarn_schema {

// One MOF class declaration per entry, in the given order. Each class
// declares only what it adds to its base: its new features and its overrides
// (inherited features are the base's own description objects, so a feature
// is new or overriding exactly when it is not the base's object).
std::string writeClasses(const std::vector<const cimple::Meta_Class*>& classes,
                         const std::string& heading);

// The MOF type name of a property or parameter type code ("uint16", ...).
const char* mofTypeName(unsigned type);

}  // namespace zarn_schema

#endif
