/*
 * Builds a Service for each usable entry of the registry file services.xml and passes property
 * calls on to the service named. m_services owns the objects through raw pointers: init() adds or
 * replaces them and clear() deletes them. Pointers from getService() and getServices() are
 * borrowed and dangle after either of these has deleted their object. The map has no lock here;
 * the locking inside Service covers its properties alone.
 */
#include "zarn/System.h"

#include <tinyxml.h>

#include <memory>

#include "zarn/Logging.h"
#include "zarn/configfile.h"

namespace ZARN {

System::System() {}

System::~System() { clear(); }

// The path locates the registry alone; each service finds its own directory from its name. True
// means that the registry was readable, even if single services failed and were left out.
bool System::init(const std::string& path) {
  m_path = path;
  const std::string file = path + "/services.xml";
  TiXmlDocument registry;
  std::string error;
  if (!configfile::readDocument(file, registry, error)) {
    ZARN_LOG(ZARN_LOG_ERROR, "failed to load file " << file << "(" << error << ")");
    return false;
  }
  const TiXmlElement* root = registry.RootElement();
  if (root == nullptr) {
    ZARN_LOG(ZARN_LOG_ERROR, "invalid file " << file << " (missing root element)");
    return false;
  }
  const TiXmlElement* services = root->FirstChildElement("services");
  if (services == nullptr) {
    ZARN_LOG(ZARN_LOG_ERROR, "invalid file " << file << " (missing services element)");
    return false;
  }

  static const std::string kName("name");
  for (const TiXmlElement* entry = services->FirstChildElement("service"); entry != nullptr;
       entry = entry->NextSiblingElement("service")) {
    const std::string* name = entry->Attribute(kName);
    if (name == nullptr) continue;
    // Built without automatic loading so that the result of init() can be tested; on failure the
    // unique_ptr frees the object at the continue.
    std::unique_ptr<Service> service(new Service(*name, "", false));
    if (!service->init()) {
      ZARN_LOG(ZARN_LOG_ERROR, "Unable to initialize provider component for service: " << *name);
      continue;
    }
    // For a new name the slot starts as null and the delete does nothing. If a name comes twice,
    // the later service that initialises replaces the earlier one.
    Service*& slot = m_services[*name];
    delete slot;
    slot = service.release();
  }
  return true;
}

Service* System::getService(const std::string& name) {
  std::map<std::string, Service*>::iterator it = m_services.find(name);
  return it == m_services.end() ? nullptr : it->second;
}

void System::getServices(std::vector<Service*>& services) {
  services.clear();
  for (std::map<std::string, Service*>::iterator it = m_services.begin(); it != m_services.end();
       ++it) {
    services.push_back(it->second);
  }
}

// False means an unknown or uninitialised service; a missing key gives true with found false.
bool System::getServiceProperty(const std::string& service, const std::string& key,
                                std::string& value, bool& found) {
  Service* target = getService(service);
  if (target == nullptr) {
    found = false;
    value.clear();
    return false;
  }
  return target->getProperty(key, value, found);
}

bool System::getServiceProperty(const std::string& service, const std::string& key,
                                std::string& value, std::string& defaultValue, bool& found) {
  Service* target = getService(service);
  if (target == nullptr) {
    found = false;
    value.clear();
    defaultValue.clear();
    return false;
  }
  return target->getProperty(key, value, defaultValue, found);
}

bool System::setServiceProperty(const std::string& service, const std::string& key,
                                const std::string& value) {
  Service* target = getService(service);
  return target != nullptr && target->setProperty(key, value);
}

void System::clear() {
  for (std::map<std::string, Service*>::iterator it = m_services.begin(); it != m_services.end();
       ++it) {
    delete it->second;
  }
  m_services.clear();
}

}  // namespace ZARN
