// The in-house broker with libZARN_Internal_Module.so from the build tree
// registered the way the module's sfcb registration file registers it.
#ifndef ZARN_TESTS_SERVICES_CORE_SERVER_MODULEBROKER_H
#define ZARN_TESTS_SERVICES_CORE_SERVER_MODULEBROKER_H

#include <string>

#include "zarn/host/Broker.h"

namespace zarn_test {

constexpr const char* kModuleLocation = "ZARN_Internal_Module";
constexpr const char* kNamespace = "root/cimv2";

// The directory the built module lies in.
std::string moduleDirectory();

// Registers the provider of `className` ("ZARN_ScheduledJob" ...) with the
// broker; the provider name is the class name + "_Provider".
ZARN::Host::CimStatus registerProvider(ZARN::Host::Broker& broker, const std::string& className);

ZARN::Host::CimObjectPath classPath(const std::string& className);

// The scheduler service's one instance path, keys as the provider makes them.
ZARN::Host::CimObjectPath schedulerServicePath();

// Writes the stack's settings file of the installation root with "job_users"
// set to `users` (blank-separated), so that those users may schedule jobs.
void allowJobUsers(const std::string& users);

}  // namespace zarn_test

#endif
