#include "zarn/InstallRoot.h"

#include <cstdlib>

namespace ZARN {

namespace {

std::string readRoot() {
  const char* env = std::getenv("ZARN_ROOT");
  if (env != nullptr && env[0] != '\0') {
    std::string root(env);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
  }
  return kDefaultInstallRoot;
}

// Forces the read at library load, before any other thread can exist.
const std::string& g_installRootAtLoad = installRoot();

}  // namespace

const std::string& installRoot() {
  static const std::string root = readRoot();
  return root;
}

std::string installPath(const std::string& relative) {
  return installRoot() + "/" + relative;
}

}  // namespace ZARN
