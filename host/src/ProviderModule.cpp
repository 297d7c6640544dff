/*
 * Finds a provider library in a list of directories, loads it with dlopen and closes it when the
 * module object is destroyed, unless m_keepMapped is set.
 */
#include "ProviderModule.h"

#include <dlfcn.h>
#include <sys/stat.h>

namespace ZARN {
namespace Host {

namespace {

// An embedded NUL is refused too, since the C calls would stop there and open a shorter name than
// the one checked.
bool isValidLocation(const std::string& location) {
  // The location names a file inside a provider directory, never a path.
  return !location.empty() && location.find('/') == std::string::npos &&
         location.find('\0') == std::string::npos;
}

}  // namespace

std::unique_ptr<ProviderModule> ProviderModule::open(const std::vector<std::string>& directories,
                                                     const std::string& location,
                                                     CimStatus* status) {
  if (!isValidLocation(location)) {
    *status = CimStatus(CMPI_RC_ERR_INVALID_PARAMETER, "invalid module location \"" + location + "\"");
    return nullptr;
  }
  const std::string name = "lib" + location + ".so";
  std::string firstError;
  // The first directory whose library loads wins. A broken copy does not end the search.
  for (const std::string& dir : directories) {
    // An empty directory means the current one: location "Foo" gives "./libFoo.so". The slash also
    // keeps dlopen from searching the system library path.
    const std::string file = (dir.empty() ? std::string(".") : dir) + "/" + name;
    struct stat st;
    if (stat(file.c_str(), &st) != 0) continue;
    // RTLD_NOW makes unresolved functions fail here, not in a later call; RTLD_LOCAL keeps one
    // provider's symbols from satisfying another's.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* err = dlerror();
      if (firstError.empty()) firstError = err != nullptr ? err : "dlopen failed";
      continue;
    }
    *status = CimStatus();
    return std::unique_ptr<ProviderModule>(new ProviderModule(location, file, handle));
  }
  *status = CimStatus(CMPI_RC_ERR_FAILED, firstError.empty()
                                              ? "provider library " + name + " not found"
                                              : "cannot load " + name + ": " + firstError);
  return nullptr;
}

ProviderModule::~ProviderModule() {
  // After dlclose, pointers obtained from symbol may no longer be used.
  if (!m_keepMapped && m_handle != nullptr) dlclose(m_handle);
}

void* ProviderModule::symbol(const std::string& name) const {
  return dlsym(m_handle, name.c_str());
}

}  // namespace Host
}  // namespace ZARN
