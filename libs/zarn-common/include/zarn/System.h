// The registry of the stack's services, read from R/services.xml: a root
// element holding a "services" element with one <service name="..."/> per
// service. Each listed service lives in its default directory
// (<installation root>/var/lib/zarn/<name>) and is kept only when it
// initialises. The registry owns its services. It has no lock.
#ifndef ZARN_SYSTEM_H
#define ZARN_SYSTEM_H

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "zarn/Service.h"

namespace ZARN {

class System {
 public:
  System();
  System(const System&) = delete;
  System& operator=(const System&) = delete;
  virtual ~System();

  // Adds the services listed in `path` + "/services.xml"; a later entry of a
  // name replaces an earlier one. False only when the file cannot be read or
  // lacks its root or "services" element; services that fail to initialise
  // are dropped with an ERROR and do not change the result.
  bool init(const std::string& path);

  // The service or null.
  Service* getService(const std::string& name);
  // Clears `services`, then appends every service in ascending name order.
  void getServices(std::vector<Service*>& services);
  std::size_t getServicesSize() const { return m_services.size(); }

  // The service's property operations; a name not in the registry gives
  // false with the outputs cleared.
  bool getServiceProperty(const std::string& service, const std::string& key, std::string& value,
                          bool& found);
  bool getServiceProperty(const std::string& service, const std::string& key, std::string& value,
                          std::string& defaultValue, bool& found);
  bool setServiceProperty(const std::string& service, const std::string& key,
                          const std::string& value);

  // Deletes every service.
  void clear();

 private:
  std::string m_path;
  std::map<std::string, Service*> m_services;  // owned
};

}  // namespace ZARN

#endif
