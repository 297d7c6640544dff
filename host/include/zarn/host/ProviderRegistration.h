// One provider registration, as a broker's registration file gives it: the
// class served, the provider's name (which names its factory functions) and
// the module's location (the library "lib" + location + ".so").
#ifndef ZARN_HOST_PROVIDERREGISTRATION_H
#define ZARN_HOST_PROVIDERREGISTRATION_H

#include <string>
#include <vector>

namespace ZARN {
namespace Host {

struct ProviderRegistration {
  std::string className;
  std::string providerName;
  std::string location;
  // Namespaces served; empty serves every namespace.
  std::vector<std::string> nameSpaces;
  // The MIs the provider offers ("type: instance method indication").
  bool instance = true;
  bool method = true;
  // An indication MI ("<provider>_Create_IndicationMI"); the classes it
  // serves are indication classes.
  bool indication = false;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_PROVIDERREGISTRATION_H
