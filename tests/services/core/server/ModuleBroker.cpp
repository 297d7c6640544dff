/*
 * Gives the tests what they need around a broker: provider registrations, object paths and a
 * configuration file naming the job users. Registrations and paths share kNamespace, so a path
 * made here can reach a class registered here. The configuration goes through the file system
 * instead, below the directory in ZARN_ROOT.
 */
#include "ModuleBroker.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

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

// These four values are those the provider gives its one instance; a different value would name
// another object.
CimObjectPath schedulerServicePath() {
  CimObjectPath path = classPath("ZARN_SchedulerService");
  path.addKey("SystemCreationClassName", CimValue::string("ZARN_SchedulerService"));
  path.addKey("SystemName", CimValue::string("ZARN"));
  path.addKey("CreationClassName", CimValue::string("ZARN_SchedulerService"));
  path.addKey("Name", CimValue::string("Scheduler Service"));
  return path;
}

// mkdir fails on a directory that already exists, which does no harm. The file is written anew, so
// the users of the last call stand.
void allowJobUsers(const std::string& users) {
  const std::string root = std::getenv("ZARN_ROOT") ? std::getenv("ZARN_ROOT") : "";
  mkdir((root + "/etc").c_str(), 0755);
  mkdir((root + "/etc/zarn").c_str(), 0755);
  std::ofstream((root + "/etc/zarn/zarn.xml").c_str())
      << "<?xml version=\"1.0\" ?>\n<ZARN-service>\n    <properties>\n"
      << "        <property name=\"log_level\" value=\"warn\" />\n"
      << "        <property name=\"job_users\" value=\"" << users << "\" />\n"
      << "    </properties>\n</ZARN-service>\n";
}

}  // namespace zarn_test
