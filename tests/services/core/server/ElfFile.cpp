/*
 * Reads a whole ELF file into memory and walks its section headers for the names it exports and
 * its library search path. Structures are copied out through a bounds check, so a cut-off file
 * gives an error or fewer entries and not a read past the end. ok becomes true only once the
 * sections have been walked; an early return leaves it false with error set.
 */
#include "ElfFile.h"

#include <elf.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace zarn_test {

namespace {

// The offset is compared first because size minus offset is unsigned and would wrap. With 100
// bytes, a 24-byte symbol at 80 has 20 left and is refused.
template <class T>
bool at(const std::vector<char>& data, size_t offset, T* out) {
  if (offset > data.size() || data.size() - offset < sizeof(T)) return false;
  std::memcpy(out, data.data() + offset, sizeof(T));
  return true;
}

std::string textAt(const std::vector<char>& data, size_t offset) {
  std::string out;
  while (offset < data.size() && data[offset]) out += data[offset++];
  return out;
}

}  // namespace

ElfInfo readElf(const std::string& path) {
  ElfInfo info;
  std::ifstream in(path, std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Elf64_Ehdr eh;
  if (!at(data, 0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 ||
      eh.e_ident[EI_CLASS] != ELFCLASS64) {
    info.error = "not a 64-bit ELF file: " + path;
    return info;
  }
  std::vector<Elf64_Shdr> sections(eh.e_shnum);
  for (size_t i = 0; i < sections.size(); ++i) {
    if (!at(data, eh.e_shoff + i * sizeof(Elf64_Shdr), &sections[i])) {
      info.error = "truncated section table";
      return info;
    }
  }
  std::string rpath;
  for (const Elf64_Shdr& sh : sections) {
    // For both section types used below, sh_link is the index of the string table their names lie
    // in.
    if (sh.sh_link >= sections.size()) continue;
    const Elf64_Shdr& strings = sections[sh.sh_link];
    if (sh.sh_type == SHT_DYNSYM) {
      for (size_t off = sh.sh_offset; off + sizeof(Elf64_Sym) <= sh.sh_offset + sh.sh_size;
           off += sizeof(Elf64_Sym)) {
        Elf64_Sym sym;
        if (!at(data, off, &sym)) break;
        unsigned bind = ELF64_ST_BIND(sym.st_info);
        if (sym.st_shndx == SHN_UNDEF || sym.st_name == 0) continue;
        if (bind != STB_GLOBAL && bind != STB_WEAK && bind != STB_GNU_UNIQUE) continue;
        info.exported.insert(textAt(data, strings.sh_offset + sym.st_name));
      }
    } else if (sh.sh_type == SHT_DYNAMIC) {
      for (size_t off = sh.sh_offset; off + sizeof(Elf64_Dyn) <= sh.sh_offset + sh.sh_size;
           off += sizeof(Elf64_Dyn)) {
        Elf64_Dyn dyn;
        if (!at(data, off, &dyn) || dyn.d_tag == DT_NULL) break;
        if (dyn.d_tag == DT_RUNPATH) info.runpath = textAt(data, strings.sh_offset + dyn.d_un.d_val);
        if (dyn.d_tag == DT_RPATH) rpath = textAt(data, strings.sh_offset + dyn.d_un.d_val);
      }
    }
  }
  // DT_RUNPATH wins wherever the two stand in the table.
  if (info.runpath.empty()) info.runpath = rpath;
  info.ok = true;
  return info;
}

}  // namespace zarn_test
