// zarn-demo: shows the installed provider module at work through the
// in-house broker. It loads libZARN_Internal_Module.so the way a CIM broker
// does, enumerates the scheduler service, invokes StartService on it and
// prints what came back.
//
//   ZARN_ROOT=ROOT zarn-demo [MODULE-DIRECTORY]
//
// The module keeps its files below the installation root, so the demo runs
// only with ZARN_ROOT naming the root it may use (scripts/run-demo.sh sets it
// to the tree it installed). MODULE-DIRECTORY defaults to the cmpi directory
// of the tree the demo is installed in.
#include <pwd.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "zarn/host/Broker.h"

using ZARN::Host::Broker;
using ZARN::Host::CallContext;
using ZARN::Host::CimInstance;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimStatus;
using ZARN::Host::MethodResult;
using ZARN::Host::ProviderRegistration;
using ZARN::Host::RequestResult;

namespace {

const char kLocation[] = "ZARN_Internal_Module";
const char kNamespace[] = "root/cimv2";

// <directory of this program>/../<libdir>/cmpi
std::string defaultModuleDirectory() {
  char exe[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return std::string();
  std::string path(exe, static_cast<size_t>(n));
  std::string bin = path.substr(0, path.rfind('/'));
  return bin.substr(0, bin.rfind('/')) + "/" + ZARN_INSTALL_LIBDIR + "/cmpi";
}

std::string callingUser() {
  const struct passwd* pw = getpwuid(getuid());
  return pw && pw->pw_name ? pw->pw_name : "demo";
}

std::string describe(const CimStatus& status) {
  std::string text = "status " + std::to_string(static_cast<int>(status.rc));
  if (!status.message.empty()) text += " (" + status.message + ")";
  return text;
}

void printInstance(const CimInstance& instance) {
  std::cout << "  " << instance.path().toString() << "\n";
  for (const CimInstance::Property& p : instance.properties())
    if (!p.second.isNull()) std::cout << "    " << p.first << " = " << p.second.toString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 2) {
    std::cerr << "usage: zarn-demo [MODULE-DIRECTORY]\n";
    return 2;
  }
  const char* root = std::getenv("ZARN_ROOT");
  if (!root || !*root) {
    std::cerr << "zarn-demo: set ZARN_ROOT to the installation root the module may use "
                 "(scripts/run-demo.sh sets it to the tree it installed)\n";
    return 2;
  }
  std::string directory = argc == 2 ? argv[1] : defaultModuleDirectory();
  std::cout << "Installation root: " << root << "\n"
            << "Module directory:  " << directory << "\n";

  Broker broker({directory});
  for (const char* cls : {"ZARN_ScheduledJob", "ZARN_SchedulerService", "ZARN_Authentication"}) {
    ProviderRegistration reg;
    reg.className = cls;
    reg.providerName = std::string(cls) + "_Provider";
    reg.location = kLocation;
    reg.nameSpaces = {kNamespace};
    CimStatus status = broker.registerProvider(reg);
    std::cout << "Registered " << reg.providerName << " for " << cls << ": " << describe(status)
              << "\n";
    if (!status.ok()) return 1;
  }

  CallContext ctx = CallContext::forUser(callingUser());
  CimObjectPath cls(kNamespace, "ZARN_SchedulerService");
  RequestResult listed = broker.enumerateInstances(ctx, cls);
  std::cout << "\nEnumerateInstances " << cls.toString() << ": " << describe(listed.status) << ", "
            << listed.instances.size() << " instance(s)\n";
  for (const CimInstance& instance : listed.instances) printInstance(instance);
  if (!listed.ok() || listed.instances.empty()) return 1;

  const CimObjectPath& service = listed.instances.front().path();
  MethodResult started = broker.invokeMethod(ctx, service, "StartService");
  std::cout << "\nInvokeMethod " << service.toString() << " StartService: "
            << describe(started.status) << ", return value " << started.returnValue.toString()
            << "\n";
  for (const MethodResult::Arg& arg : started.outArgs)
    std::cout << "  " << arg.first << " = " << arg.second.toString() << "\n";
  return started.ok() ? 0 : 1;
}
