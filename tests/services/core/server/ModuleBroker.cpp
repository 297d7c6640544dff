#include "ModuleBroker.h"

namespace zarn_test {

using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;

std::string moduleDirectory() {
  std::string path = ZARN_MODULE_PATH;
  return path.substr(0, path.rfind('/'));
}

ZARN::Host::CimStatus registerProvider(ZARN::Host::Broker& broker, const std::string& className) {
  ZARN::Host::ProviderRegistration reg;
  reg.className = className;
  reg.providerName = className + "_Provider";
  reg.location = kModuleLocation;
  reg.nameSpaces = {kNamespace};
  return broker.registerProvider(reg);
}

CimObjectPath classPath(const std::string& className) {
  return CimObjectPath(kNamespace, className);
}

CimObjectPath schedulerServicePath() {
  CimObjectPath path = classPath("ZARN_SchedulerService");
  path.addKey("SystemCreationClassName", CimValue::string("ZARN_SchedulerService"));
  path.addKey("SystemName", CimValue::string("ZARN"));
  path.addKey("CreationClassName", CimValue::string("ZARN_SchedulerService"));
  path.addKey("Name", CimValue::string("Scheduler Service"));
  return path;
}

}  // namespace zarn_test
