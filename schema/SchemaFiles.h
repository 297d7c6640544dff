// The schema and registration files of ZARN_Internal_Module, generated from
// the module's compiled class descriptions and registration list.
#ifndef ZARN_SCHEMA_SCHEMAFILES_H
#define ZARN_SCHEMA_SCHEMAFILES_H

#include <string>
#include <vector>

namespace zarn_schema {

struct SchemaFile {
  std::string name;  // file name inside schema/
  std::string text;
};

// The module's own classes (deriving from DMTF classes a broker already
// holds), the reduced DMTF base classes for a broker that lacks them, the
// sfcb registration file and the OpenPegasus registration MOF.
std::vector<SchemaFile> schemaFiles();

}  // namespace zarn_schema

#endif
