// zarn-classgen: writes the module's C++ class tables from its class
// descriptions.
//
//   zarn-classgen OUTDIR DESCRIPTION.mof...
//
// The descriptions come in the order of the class repository, base classes
// before the classes that derive from them; each file describes the class it
// is named after. Every run writes all the tables into OUTDIR.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "ClassDescription.h"
#include "ClassTree.h"
#include "DescriptionReader.h"
#include "TableWriter.h"

namespace {

std::string baseName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool readFile(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  *text = buffer.str();
  return !in.bad();
}

// Writes beside the target and renames, so an interrupted run leaves no
// half-written table that looks up to date.
bool writeFile(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out.flush()) return false;
  }
  return std::rename(temp.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: zarn-classgen OUTDIR DESCRIPTION.mof...\n";
    return 2;
  }
  const std::string outDir = argv[1];
  std::vector<zarn_classgen::ClassDescription> classes;
  for (int i = 2; i < argc; ++i) {
    const std::string path = argv[i];
    std::string text, error;
    if (!readFile(path, &text)) {
      std::perror(("zarn-classgen: " + path).c_str());
      return 1;
    }
    zarn_classgen::ClassDescription c;
    if (!zarn_classgen::readDescription(text, path, &c, &error)) {
      std::cerr << "zarn-classgen: " << error << "\n";
      return 1;
    }
    if (c.name + ".mof" != baseName(path)) {
      std::cerr << "zarn-classgen: " << path << ": describes class " << c.name
                << "; a description is named after its class (" << c.name << ".mof)\n";
      return 1;
    }
    classes.push_back(c);
  }
  zarn_classgen::ClassTree tree;
  std::string error;
  if (!tree.build(classes, &error)) {
    std::cerr << "zarn-classgen: " << error << "\n";
    return 1;
  }
  for (const zarn_classgen::GeneratedFile& f : zarn_classgen::writeTables(tree)) {
    if (!writeFile(outDir + "/" + f.name, f.text)) {
      std::perror(("zarn-classgen: " + outDir + "/" + f.name).c_str());
      return 1;
    }
  }
  return 0;
}
