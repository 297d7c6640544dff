// Reads class declarations from MOF text: the subset the module's schema
// files use. That is qualifier lists with or without values ([Key],
// [In(false)], [Override("Name")]), classes with a base, properties with
// array brackets and default values, references (Class REF Name), and methods
// with parameters, and qualifier type declarations (Qualifier Name : type =
// default, Scope(...), Flavor(...);). Comments and #pragma lines are
// skipped; anything else (an instance declaration) is refused with the place
// it was found.
#ifndef ZARN_CIMXML_MOFREADER_H
#define ZARN_CIMXML_MOFREADER_H

#include <string>
#include <vector>

#include "zarn/cimxml/repository/CimClass.h"
#include "zarn/cimxml/repository/QualifierDecl.h"

namespace ZARN {
namespace CimXml {

// What one or more MOF texts declare, each kind in the order given.
struct MofDeclarations {
  std::vector<QualifierDecl> qualifiers;
  std::vector<ClassDecl> classes;
};

// Appends the declarations in `text`. False with `error` ("FILE:LINE:
// what") on the first thing that is not read; what was read until then
// stays appended.
bool readMof(const std::string& text, const std::string& fileName, MofDeclarations* out, std::string* error);

// The same for a text that may declare only classes: a qualifier type
// declaration is refused.
bool readMof(const std::string& text, const std::string& fileName,
             std::vector<ClassDecl>* classes, std::string* error);

// Reads the file at `path`.
bool readMofFile(const std::string& path, MofDeclarations* out, std::string* error);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_MOFREADER_H
