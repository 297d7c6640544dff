// The service of the process itself: a provider process makes one for its own
// service, in its default directory. Constructing it also configures logging
// (the service's name becomes the default log module, then the stack's
// logging settings file and the environment are applied), so it is safe to
// construct during a library's static initialisation.
#ifndef ZARN_SERVICEPROVIDER_H
#define ZARN_SERVICEPROVIDER_H

#include <string>

#include "zarn/Service.h"

namespace ZARN {

class ServiceProvider : public Service {
 public:
  // Initialises the service; when that fails the object is still usable, and
  // its property operations fail (see Service).
  explicit ServiceProvider(const std::string& name);
};

}  // namespace ZARN

#endif
