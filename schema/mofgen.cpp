// zarn-mofgen: writes the module's MOF and broker registration files.
//
//   zarn-mofgen DIR     writes every file into DIR
//   zarn-mofgen NAME    prints the one file NAME
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "SchemaFiles.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: zarn-mofgen DIR | FILE-NAME\n";
    return 2;
  }
  std::string arg = argv[1];
  std::vector<zarn_schema::SchemaFile> files = zarn_schema::schemaFiles();
  for (const zarn_schema::SchemaFile& f : files) {
    if (f.name == arg) {
      std::cout << f.text;
      return std::cout ? 0 : 1;
    }
  }
  for (const zarn_schema::SchemaFile& f : files) {
    std::string path = arg + "/" + f.name;
    std::string temp = path + ".tmp";
    {
      std::ofstream out(temp, std::ios::binary | std::ios::trunc);
      out << f.text;
      if (!out.flush()) {
        std::cerr << "zarn-mofgen: cannot write " << temp << "\n";
        return 1;
      }
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
      std::perror(("zarn-mofgen: " + path).c_str());
      return 1;
    }
  }
  return 0;
}
