// Writes the broker registration files of a provider module from its
// registration list: a provider registration file for sblim-sfcb and the
// registration instances for OpenPegasus's interop namespace.
#ifndef ZARN_SCHEMA_REGISTRATIONWRITER_H
#define ZARN_SCHEMA_REGISTRATIONWRITER_H

#include <string>
#include <vector>

#include <cimple/cimple.h>

namespace zarn_schema {

struct ModuleInfo {
  std::string vendor;
  std::string version;
  std::string ns;  // namespace the classes are served in, "root/cimv2"
};

// The registrations of a module in the order they were built (the list that
// cimple_module() returns reads newest first).
std::vector<const cimple::Registration*> registrationsInBuildOrder(const cimple::Registration* head);

// sfcb: one stanza per class. All providers of the module share one provider
// process (group), because they share one scheduler, and the process is
// never ended by the broker's idle time-out. A provider's indication classes
// follow the classes, one stanza each of type indication.
std::string writeSfcbRegistration(const std::vector<const cimple::Registration*>& regs,
                                  const ModuleInfo& info);

// OpenPegasus: PG_ProviderModule, then PG_Provider and PG_ProviderCapabilities
// per provider (and one capability of type indication per indication class
// it delivers), in root/PG_InterOp.
std::string writePegasusRegistration(const std::vector<const cimple::Registration*>& regs,
                                     const ModuleInfo& info);

}  // namespace zarn_schema

#endif
