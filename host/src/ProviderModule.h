// One provider library opened with dlopen, as a broker opens it: the file
// "lib" + location + ".so" in the first provider directory that has it.
#ifndef ZARN_HOST_PROVIDERMODULE_H
#define ZARN_HOST_PROVIDERMODULE_H

#include <memory>
#include <string>
#include <vector>

#include "zarn/host/CimStatus.h"

namespace ZARN {
namespace Host {

class ProviderModule {
 public:
  // Opens the library; on failure returns null and says why in *status.
  static std::unique_ptr<ProviderModule> open(const std::vector<std::string>& directories,
                                              const std::string& location, CimStatus* status);
  // Closes the library unless keepMapped() was called.
  ~ProviderModule();
  ProviderModule(const ProviderModule&) = delete;
  ProviderModule& operator=(const ProviderModule&) = delete;

  const std::string& location() const { return m_location; }
  const std::string& file() const { return m_file; }
  // The exported symbol of that name, or null.
  void* symbol(const std::string& name) const;
  // The library must stay mapped for the life of the process (a provider
  // refused to be unloaded; its threads may still run its code).
  void keepMapped() { m_keepMapped = true; }

 private:
  ProviderModule(std::string location, std::string file, void* handle)
      : m_location(std::move(location)), m_file(std::move(file)), m_handle(handle) {}

  std::string m_location;
  std::string m_file;
  void* m_handle;
  bool m_keepMapped = false;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_PROVIDERMODULE_H
