/*
 * Finds the root directory from the environment, or else from the path of the running executable.
 */
#include "zarn/cimxml/settings/HostRoot.h"

#include <climits>
#include <cstdlib>
#include <unistd.h>

namespace ZARN {
namespace CimXml {

std::string hostRoot() {
  const char* env = std::getenv("ZARN_ROOT");
  if (env != nullptr && *env != '\0') return env;
  char exe[PATH_MAX];
  // readlink writes no terminator, so the string is built from the returned length.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return std::string();
  std::string path(exe, static_cast<std::size_t>(n));
  const std::string::size_type slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  const std::string bin = path.substr(0, slash);
  const std::string::size_type up = bin.rfind('/');
  if (up == std::string::npos) return std::string();
  // "/usr/bin/x" gives "/usr"; "/bin/x" gives "/", not an empty string.
  return up == 0 ? "/" : bin.substr(0, up);
}

}  // namespace CimXml
}  // namespace ZARN
