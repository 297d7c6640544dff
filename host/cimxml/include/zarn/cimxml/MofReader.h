// Reads class declarations from MOF text: the subset the module's schema
// files use. That is qualifier lists with or without values ([Key],
// [In(false)], [Override("Name")]), classes with a base, properties with
// array brackets and default values, references (Class REF Name), and methods
// with parameters. Comments and #pragma lines are skipped; anything else (an
// instance declaration, a qualifier type declaration) is refused with the
// place it was found.
#ifndef ZARN_CIMXML_MOFREADER_H
#define ZARN_CIMXML_MOFREADER_H

#include <string>
#include <vector>

#include "zarn/cimxml/CimClass.h"

namespace ZARN {
namespace CimXml {

// Appends the classes declared in `text` to `classes`, in their order. False
// with `error` ("FILE:LINE: what") on the first thing that is not read; the
// classes read until then stay appended.
bool readMof(const std::string& text, const std::string& fileName,
             std::vector<ClassDecl>* classes, std::string* error);

// Reads the file at `path`.
bool readMofFile(const std::string& path, std::vector<ClassDecl>* classes, std::string* error);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_MOFREADER_H
