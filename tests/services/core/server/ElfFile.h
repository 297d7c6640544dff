// Reads what the tests need from an x86-64 ELF shared object: its defined
// dynamic symbols and its run-time library search path.
#ifndef ZARN_TESTS_SERVICES_CORE_SERVER_ELFFILE_H
#define ZARN_TESTS_SERVICES_CORE_SERVER_ELFFILE_H

#include <set>
#include <string>

namespace zarn_test {

struct ElfInfo {
  bool ok = false;
  std::string error;
  std::set<std::string> exported;  // defined global and weak dynamic symbols
  std::string runpath;             // DT_RUNPATH, or DT_RPATH when there is none
};

ElfInfo readElf(const std::string& path);

}  // namespace zarn_test

#endif
