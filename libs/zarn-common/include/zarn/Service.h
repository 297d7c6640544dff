// One service of the stack: its name, its directory D, its lifecycle scripts
// (from D/service.xml) and its configuration (see ServiceConfig.h).
//
// The property operations lock the service's own mutex for their whole run,
// reloads and file writes included, so one service can be used from several
// threads. Construction, init, runScripts and getConfig take no lock; init
// runs before the object is shared.
#ifndef ZARN_SERVICE_H
#define ZARN_SERVICE_H

#include <ios>
#include <string>
#include <utility>
#include <vector>

#include <boost/thread/mutex.hpp>

#include "zarn/Script.h"
#include "zarn/ServiceConfig.h"
#include "zarn/Util.h"

namespace ZARN {

class Service {
 public:
  // An empty `path` gives the default directory of the name,
  // <installation root>/var/lib/zarn/<name>. With `autoInit`, init() runs at
  // once; the object exists whether it succeeds or not.
  Service(const std::string& name, const std::string& path, bool autoInit);
  Service(const Service&) = delete;
  Service& operator=(const Service&) = delete;

  // Reads the scripts of D/service.xml and initialises the configuration.
  // Meant to run once: it does not empty what an earlier call read.
  bool init();

  // The result says whether the service could be asked at all (it is
  // initialised); `found` whether the key has a value.
  bool getProperty(const std::string& key, std::string& value, bool& found);
  // As above, with the key's value in the main file as `defaultValue`.
  bool getProperty(const std::string& key, std::string& value, std::string& defaultValue,
                   bool& found);
  // Writes only when the effective value changes. False when the service is
  // not initialised, for a pseudo-key, or when the write fails.
  bool setProperty(const std::string& key, const std::string& value);
  // Several properties under one hold of the lock and with one file write,
  // so that no reader and no crash sees some of them changed and others not.
  // Each key is written only when its effective value changes; of several
  // entries for one key the last counts. False when the service is not
  // initialised, when a key is a pseudo-key (nothing is set then), or when
  // the write fails. Hand large values over with std::move to spare a copy.
  bool setProperties(std::vector<std::pair<std::string, std::string>> entries);

  // A number read under the manipulator `base` (std::dec, std::hex, ...).
  // `value` keeps what it held when the key is absent or holds no number.
  template <class T>
  bool getProperty(const std::string& key, T& value, std::ios_base& (*base)(std::ios_base&),
                   bool& found) {
    std::string text;
    bool result = getProperty(key, text, found);
    Util::from_string(value, text, base);
    return result;
  }

  template <class T>
  bool setProperty(const std::string& key, const T& value) {
    std::string text;
    Util::to_string(value, text);
    return setProperty(key, text);
  }

  // Runs, in order, the scripts of type `type` (1 "INSTALL" ... 6 "CONFIG") in
  // the service directory, with the service's name, path and configuration
  // exported; stops at the first that fails. True when all succeeded (or
  // there were none).
  bool runScripts(int type);

  // The configuration for direct use, without the lock.
  ServiceConfig* getConfig() { return &m_config; }

  const std::string& getName() const { return m_name; }
  const std::string& getPath() const { return m_path; }
  const std::vector<Script>& getScripts() const { return m_scripts; }
  bool isInitialized() const { return m_initialized; }

 private:
  std::string m_name;
  std::string m_path;
  ServiceConfig m_config;
  std::vector<Script> m_scripts;
  bool m_initialized;
  boost::mutex m_mutex;
};

}  // namespace ZARN

#endif
