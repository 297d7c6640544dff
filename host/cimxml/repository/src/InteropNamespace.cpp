/*
 * Builds the interop namespace's fixed instances in the constructor: first the object manager,
 * then one namespace instance for each entry of m_namespaces. That list must therefore be complete
 * before the instances are made. Each instance gets its keys, then its path, and is stored last.
 */
#include "zarn/cimxml/repository/InteropNamespace.h"

#include <unistd.h>

#include "zarn/cimxml/common/CimName.h"

namespace ZARN {
namespace CimXml {

using Host::CimInstance;
using Host::CimObjectPath;
using Host::CimValue;

const char* const InteropNamespace::kName = "root/interop";
const char* const InteropNamespace::kProductName = "zarn-cimd";

namespace {

const char kSystemClass[] = "CIM_ComputerSystem";
const char kObjectManagerClass[] = "CIM_ObjectManager";
const char kNamespaceClass[] = "CIM_Namespace";
const char kProfileClass[] = "CIM_RegisteredProfile";

// Keys go into both the path and the properties, as a provider returns them.
void key(CimInstance& instance, CimObjectPath& path, const char* name, const std::string& value) {
  path.addKey(name, CimValue::string(value));
  instance.set(name, CimValue::string(value));
}

}  // namespace

const std::vector<std::string>& InteropNamespace::classNames() {
  // The subscription classes' instances are kept by zarn-cimd's
  // subscriptions, but their classes are this namespace's alone as well.
  static const std::vector<std::string> names{kObjectManagerClass,  kNamespaceClass,
                                              kProfileClass,        "CIM_IndicationFilter",
                                              "CIM_ListenerDestination", "CIM_IndicationSubscription"};
  return names;
}

InteropNamespace::InteropNamespace(const std::vector<std::string>& served, const std::string& systemName,
                                   const std::string& version)
    : m_systemName(systemName) {
  // Put in first, so that the loop below drops a served "root/interop" as a duplicate.
  m_namespaces.push_back(kName);
  for (const std::string& ns : served) {
    bool known = false;
    // Compares with everything kept so far, so of several equal names the first spelling stays.
    for (const std::string& k : m_namespaces) known = known || sameName(k, ns);
    if (!known) m_namespaces.push_back(ns);
  }

  CimInstance manager;
  CimObjectPath managerPath(kName, kObjectManagerClass);
  key(manager, managerPath, "SystemCreationClassName", kSystemClass);
  key(manager, managerPath, "SystemName", systemName);
  key(manager, managerPath, "CreationClassName", kObjectManagerClass);
  key(manager, managerPath, "Name", kProductName);
  // Set after the last key, so that the instance's path carries all four.
  manager.setPath(managerPath);
  // Clients take the brand from ElementName and the version from what
  // follows "version" in Description.
  manager.set("ElementName", CimValue::string(kProductName));
  manager.set("Caption", CimValue::string(kProductName));
  // For version "1.2" this reads "zarn-cimd version 1.2"; the word "version" has to stay for
  // clients that search for it.
  manager.set("Description", CimValue::string(std::string(kProductName) + " version " + version));
  manager.set("EnabledState", CimValue::uint16(2));  // Enabled
  m_instances.push_back(manager);

  for (const std::string& ns : m_namespaces) {
    CimInstance instance;
    CimObjectPath path(kName, kNamespaceClass);
    key(instance, path, "SystemCreationClassName", kSystemClass);
    key(instance, path, "SystemName", systemName);
    // This key and the next point to the object manager, so they must equal the CreationClassName
    // and Name given to `manager` above.
    key(instance, path, "ObjectManagerCreationClassName", kObjectManagerClass);
    key(instance, path, "ObjectManagerName", kProductName);
    key(instance, path, "CreationClassName", kNamespaceClass);
    // The one key that differs between these instances; dropping duplicate namespaces above keeps
    // their paths distinct.
    key(instance, path, "Name", ns);
    instance.setPath(path);
    instance.set("ClassInfo", CimValue::uint16(0));  // Unknown: no particular schema version
    m_instances.push_back(instance);
  }
}

std::string localSystemName() {
  // Zeroed, and gethostname is told one byte less than its size, so the last byte stays zero and
  // the name is terminated even when it was cut short.
  char name[256] = {0};
  if (gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
  return name;
}

}  // namespace CimXml
}  // namespace ZARN
