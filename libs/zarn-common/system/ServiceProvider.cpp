/*
 * Holds back the base class's init() until logging is set up under the service's name, so that
 * loading is logged accordingly.
 */
#include "zarn/ServiceProvider.h"

#include "zarn/Logging.h"

namespace ZARN {

ServiceProvider::ServiceProvider(const std::string& name) : Service(name, "", false) {
  zarn_log_set_default_module(name);
  zarn_log_loadconfig();
  ZARN_LOG(ZARN_LOG_DEBUG, "Initialize ServiceProvider. service=" << name);
  if (!init()) {
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to initialize service configuration. service=" << name);
  }
}

}  // namespace ZARN
