/*
 * Loads a service's description and provider configuration from its directory, then answers
 * property calls and runs the scripts listed for a type. init() fills m_scripts and m_config and
 * sets m_initialized last; until then the property methods refuse with false. They hold m_mutex
 * for the whole call, while runScripts() holds it just long enough to copy the configuration
 * values. init() takes no lock, so loading has to be over before other threads use the object.
 */
#include "zarn/Service.h"

#include <tinyxml.h>

#include <map>
#include <utility>

#include "zarn/Exec.h"
#include "zarn/InstallRoot.h"
#include "zarn/Logging.h"
#include "zarn/configfile.h"

namespace ZARN {

namespace {

// The number of an upper-cased type name, or 0.
int scriptTypeNumber(const std::string& name) {
  // The number is the table index plus one, which leaves 0 for an unknown name: "INSTALL" gives 1
  // and "CONFIG" gives 6. runScripts() subtracts the one again.
  for (std::size_t i = 0; i < g_scriptTypeCount; ++i) {
    if (name == g_scriptTypes[i]) return static_cast<int>(i + 1);
  }
  return 0;
}

}  // namespace

// An empty path selects the directory named after the service below var/lib/zarn in the install
// root. A failed init() is logged, not thrown: the object exists, but its property methods return
// false.
Service::Service(const std::string& name, const std::string& path, bool autoInit)
    : m_name(name),
      m_path(path.empty() ? installPath("var/lib/zarn") + "/" + name : path),
      m_initialized(false) {
  if (autoInit && !init()) {
    ZARN_LOG(ZARN_LOG_ERROR,
             "Failed to init service configuration. service=" << m_name << ", path=" << m_path);
  }
}

bool Service::init() {
  ZARN_LOG(ZARN_LOG_DEBUG, "Initializing service. name=" << m_name << ", path=" << m_path);
  // Cleared first, so that a repeated init() that fails does not leave the service marked as
  // ready.
  m_initialized = false;

  const std::string descriptionPath = m_path + "/service.xml";
  TiXmlDocument description;
  std::string error;
  if (!configfile::readDocument(descriptionPath, description, error)) {
    ZARN_LOG(ZARN_LOG_ERROR, "failed to load file (" << error << "). file=" << descriptionPath);
    return false;
  }
  const TiXmlElement* root = description.RootElement();
  if (root == nullptr) {
    ZARN_LOG(ZARN_LOG_ERROR,
             "invalid file, missing ZARN-service element. file=" << descriptionPath);
    return false;
  }

  static const std::string kName("name");
  static const std::string kType("type");
  static const std::string kCommand("command");
  if (const TiXmlElement* scripts = root->FirstChildElement("scripts")) {
    for (const TiXmlElement* script = scripts->FirstChildElement("script"); script != nullptr;
         script = script->NextSiblingElement("script")) {
      const std::string* name = script->Attribute(kName);
      const std::string* type = script->Attribute(kType);
      const std::string* command = script->Attribute(kCommand);
      if (name == nullptr || type == nullptr || command == nullptr) continue;
      // Case does not matter: "start" becomes "START" and gives 4. An unknown type gives 0 and its
      // script is dropped without a message.
      int number = scriptTypeNumber(Util::toupperString(*type));
      if (number != 0) m_scripts.push_back(Script(*name, number, *command));
    }
  }

  if (!m_config.init(m_path)) {
    ZARN_LOG(ZARN_LOG_ERROR, "failed to load provider configuration. servicepath=" << m_path);
    return false;
  }
  m_initialized = true;
  return true;
}

// The return value says whether the service could be asked, found whether the key exists: an
// unknown key on an initialised service gives true with found false.
bool Service::getProperty(const std::string& key, std::string& value, bool& found) {
  boost::mutex::scoped_lock lock(m_mutex);
  if (!m_initialized) {
    ZARN_LOG(ZARN_LOG_WARN, "Service is not initialized. name=" << m_name);
    found = false;
    value.clear();
    return false;
  }
  found = m_config.get(key, value);
  return true;
}

bool Service::getProperty(const std::string& key, std::string& value, std::string& defaultValue,
                          bool& found) {
  boost::mutex::scoped_lock lock(m_mutex);
  if (!m_initialized) {
    ZARN_LOG(ZARN_LOG_WARN, "Service is not initialized. name=" << m_name);
    found = false;
    value.clear();
    defaultValue.clear();
    return false;
  }
  found = m_config.get(key, value, defaultValue);
  return true;
}

bool Service::setProperty(const std::string& key, const std::string& value) {
  boost::mutex::scoped_lock lock(m_mutex);
  if (!m_initialized) {
    ZARN_LOG(ZARN_LOG_WARN, "Service is not initialized. name=" << m_name);
    return false;
  }
  return m_config.set(key, value);
}

// One pseudo-key in the batch makes m_config refuse all of it before any entry is set.
bool Service::setProperties(std::vector<std::pair<std::string, std::string>> entries) {
  boost::mutex::scoped_lock lock(m_mutex);
  if (!m_initialized) {
    ZARN_LOG(ZARN_LOG_WARN, "Service is not initialized. name=" << m_name);
    return false;
  }
  return m_config.set(std::move(entries));
}

// Runs the matching scripts in the order of service.xml and stops at the first failure. With no
// script of the type it returns true.
bool Service::runScripts(int type) {
  std::map<std::string, std::string> environment;
  environment["ZARN_SERVICE_NAME"] = m_name;
  environment["ZARN_SERVICE_PATH"] = m_path;
  {
    // Only while the values are read: a property write on another thread
    // would otherwise change the configuration under this loop. The scripts
    // themselves run without the lock.
    std::map<std::string, std::string> values;
    {
      boost::mutex::scoped_lock lock(m_mutex);
      m_config.getValues(values);
    }
    // A shell variable cannot carry the "$" of the pseudo-keys; they are
    // exported without it, and after the files' keys so that they win a clash.
    for (int pass = 0; pass < 2; ++pass) {
      for (std::map<std::string, std::string>::const_iterator it = values.begin();
           it != values.end(); ++it) {
        const bool pseudo = !it->first.empty() && it->first[0] == '$';
        if (pseudo != (pass == 1)) continue;
        const std::string key = pseudo ? it->first.substr(1) : it->first;
        // "$SERVICE_DATA_PATH" is exported as ZARN_SERVICE_CONFIG_SERVICE_DATA_PATH. Of two file
        // keys that differ just in case, the later in map order wins: "port" over "Port".
        environment["ZARN_SERVICE_CONFIG_" + Util::toupperString(key)] = it->second;
      }
    }
  }

  for (std::vector<Script>::const_iterator script = m_scripts.begin(); script != m_scripts.end();
       ++script) {
    if (script->getType() != type) continue;
    ZARN_LOG(ZARN_LOG_INFO, "Running script NAME=" << script->getName() << " TYPE=" << type
                                                   << " COMMAND=" << script->getCommand());
    environment["ZARN_SCRIPT_NAME"] = script->getName();
    environment["ZARN_SCRIPT_TYPE"] = g_scriptTypes[type - 1];
    int result = Util::system_env(script->getCommand(), m_path, environment);
    // This is a wait status as system() returns it, so a script that ends with exit 1 gives 256 on
    // Linux; -1 means that it could not be prepared or started.
    if (result != 0) {
      ZARN_LOG(ZARN_LOG_ERROR, "Failed Running script NAME=" << script->getName()
                                   << " TYPE=" << type << " COMMAND=" << script->getCommand()
                                   << " RESULT=" << result);
      return false;
    }
  }
  return true;
}

}  // namespace ZARN
