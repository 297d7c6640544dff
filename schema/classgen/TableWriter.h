// Writes the C++ class tables of the module from its resolved classes: per
// class "<Class>.h" (the instance struct, the method records and the
// declarations of the features it declares) and "<Class>.cpp" (their
// descriptions: Meta_Property, Meta_Method and Meta_Class tables), and the
// class repository "repository.h" and "repository.cpp" that lists them.
//
// The descriptions are constant data: every table is a constant expression,
// so the framework can use them before any constructor of the module runs.
#ifndef ZARN_CLASSGEN_TABLEWRITER_H
#define ZARN_CLASSGEN_TABLEWRITER_H

#include <string>
#include <vector>

#include "ClassTree.h"

namespace zarn_classgen {

struct GeneratedFile {
  std::string name;  // file name in the output folder
  std::string text;
};

// Every file of the tables: two per class in the tree's order, then the
// repository's two.
std::vector<GeneratedFile> writeTables(const ClassTree& tree);

}  // namespace zarn_classgen

#endif
