// The configuration of one service: a Config over the service's three files
// plus two path pseudo-keys.
//
// For a service directory D the files are, in stack order,
// D/provider/provider.xml (main, must load; the source of default values),
// D/provider/provider-deploy.xml (deployment, may be missing) and
// D/provider/provider-runtime.xml (runtime, receives every write; created
// when it cannot be loaded). A key starting with "$" is a pseudo-key:
// "$SERVICE_HOME_PATH" is D and "$SERVICE_DATA_PATH" is D + "/data"; they can
// be read but not set.
#ifndef ZARN_SERVICECONFIG_H
#define ZARN_SERVICECONFIG_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "zarn/Config.h"

namespace ZARN {

class ServiceConfig : public Config {
 public:
  ServiceConfig();

  // Stacks the three files with automatic reload on, sets the pseudo-keys and
  // makes D/data. False when the main file cannot be loaded (nothing else is
  // done then) or when no usable runtime file could be had. A runtime file
  // that exists but cannot be loaded is renamed aside, not overwritten, before
  // the new one is made.
  bool init(const std::string& servicePath);

  // The pseudo-key's value, or false with `value` cleared.
  bool getEnv(const std::string& key, std::string& value) const;

  bool get(const std::string& key, std::string& value) override;
  bool get(const std::string& key, std::string& value, std::string& defaultValue) override;
  // Pseudo-keys are refused (false, nothing logged).
  bool set(const std::string& key, const std::string& value) override;
  // The files' values, then the pseudo-keys.
  void getValues(std::map<std::string, std::string>& values) override;
  ~ServiceConfig() override;
  // A batch that holds a pseudo-key is refused whole (false, nothing logged,
  // nothing set), so that values meant to change together never change apart.
  bool set(std::vector<std::pair<std::string, std::string>> entries) override;

 private:
  static bool isPseudoKey(const std::string& key) { return !key.empty() && key[0] == '$'; }

  std::map<std::string, std::string> m_env;
};

}  // namespace ZARN

#endif
