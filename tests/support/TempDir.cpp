/*
 * Creates, fills, reads and removes temporary trees, with TempDir tying a tree's removal to an
 * object's lifetime. Failures show in the return values, not as exceptions.
 */
#include "support/TempDir.h"

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

namespace zarn_test {

std::string makeTempDir(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/" +
                      prefix + "-XXXXXX";
  std::vector<char> buffer(templ.begin(), templ.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return std::string();
  return std::string(buffer.data());
}

namespace {
int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

// Makes each prefix that ends before a slash: for /tmp/a/b.txt that is /tmp, then /tmp/a, and the
// last component is left to the caller.
bool makeParents(const std::string& path) {
  for (std::string::size_type pos = path.find('/', 1); pos != std::string::npos;
       pos = path.find('/', pos + 1)) {
    std::string dir = path.substr(0, pos);
    if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  return true;
}
}  // namespace

void removeTree(const std::string& path) {
  // A TempDir whose creation failed holds an empty path, so its destructor ends here.
  if (path.empty() || path == "/") return;
  // FTW_DEPTH visits a directory after its contents, when it can be removed; FTW_PHYS removes a
  // symbolic link without following it.
  nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

bool writeFile(const std::string& path, const std::string& text) {
  if (!makeParents(path)) return false;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  return static_cast<bool>(out);
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TempDir::TempDir(const std::string& prefix) : m_path(makeTempDir(prefix)) {}

TempDir::~TempDir() { removeTree(m_path); }

}  // namespace zarn_test
