#include "zarn/ServiceConfig.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include <boost/filesystem.hpp>

#include "zarn/AtomicFile.h"
#include "zarn/Logging.h"

namespace ZARN {

namespace {

// A save takes far less; a younger temporary file may be another process's
// save under way.
const long kStaleTemporaryAge = 60;

bool renameNoReplace(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  // A file system without the flag: check, then rename.
  struct stat status;
  if (lstat(to.c_str(), &status) == 0) {
    errno = EEXIST;
    return false;
  }
  return rename(from.c_str(), to.c_str()) == 0;
}

// Moves an unloadable runtime file out of the way so that making a new one
// does not destroy it: it may hold the only copy of the job store. True when
// the path is free now (also when nothing was there).
bool keepAside(const std::string& path) {
  struct stat status;
  if (lstat(path.c_str(), &status) != 0 && errno == ENOENT) return true;

  char stamp[32] = {0};
  std::time_t now = std::time(nullptr);
  struct tm local;
  if (localtime_r(&now, &local) != nullptr) {
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  }
  const std::string base = path + ".unloadable-" + stamp;
  std::string aside = base;
  for (int attempt = 2; !renameNoReplace(path, aside); ++attempt) {
    if (errno != EEXIST || attempt > 1000) {
      int error = errno;
      ZARN_LOG(ZARN_LOG_ERROR,
               "Unable to move unloadable provider runtime configuration file aside. file="
                   << path << ", reason=" << std::strerror(error));
      return false;
    }
    aside = base + "-" + std::to_string(attempt);
  }
  // The copy may hold the job store, however loosely an earlier version
  // wrote the file.
  if (S_ISREG(status.st_mode)) chmod(aside.c_str(), kPrivateFileMode);
  ZARN_LOG(ZARN_LOG_ERROR, "Unloadable provider runtime configuration file kept aside. file="
                               << path << ", kept=" << aside);
  return true;
}

}  // namespace

ServiceConfig::ServiceConfig() {}

ServiceConfig::~ServiceConfig() {}

bool ServiceConfig::init(const std::string& servicePath) {
  setAutomaticReload(true);

  const std::string mainPath = servicePath + "/provider/provider.xml";
  if (!addFile(mainPath, true)) {
    ZARN_LOG(ZARN_LOG_WARN, "No main provider configuration file. file=" << mainPath);
    return false;
  }

  const std::string deployPath = servicePath + "/provider/provider-deploy.xml";
  if (!addFile(deployPath, false)) {
    ZARN_LOG(ZARN_LOG_DEBUG, "No provider deploy configuration file. file=" << deployPath);
  }

  bool result = true;
  const std::string runtimePath = servicePath + "/provider/provider-runtime.xml";
  // A process killed in the middle of a save leaves its temporary copy of the
  // runtime file behind; nothing else would ever remove it.
  const int stale = removeStaleTemporaries(runtimePath, kStaleTemporaryAge);
  if (stale > 0) {
    ZARN_LOG(ZARN_LOG_INFO, "Removed " << stale
                                       << " temporary file(s) of interrupted saves. file=" << runtimePath);
  }
  // The runtime file holds what the service keeps for itself (the core
  // service's job store among it): its owner alone may read it.
  if (!addFile(runtimePath, true, FileAccess::Private)) {
    ZARN_LOG(ZARN_LOG_INFO,
             "creating new provider runtime configuration file. file=" << runtimePath);
    if (!keepAside(runtimePath) || !addNewFile(runtimePath, "service", FileAccess::Private)) {
      ZARN_LOG(ZARN_LOG_ERROR,
               "Failed to create provider runtime configuration file. file=" << runtimePath);
      result = false;
    }
  }

  const std::string dataPath = servicePath + "/data";
  m_env["$SERVICE_HOME_PATH"] = servicePath;
  m_env["$SERVICE_DATA_PATH"] = dataPath;

  try {
    boost::system::error_code ec;
    boost::filesystem::create_directories(boost::filesystem::path(dataPath), ec);
    if (ec) {
      ZARN_LOG(ZARN_LOG_ERROR,
               "Exception while creating directory " << dataPath << " : " << ec.message());
    }
  } catch (const std::exception& e) {
    ZARN_LOG(ZARN_LOG_ERROR, "Exception while creating directory " << dataPath << " : " << e.what());
  }
  return result;
}

bool ServiceConfig::getEnv(const std::string& key, std::string& value) const {
  std::map<std::string, std::string>::const_iterator it = m_env.find(key);
  if (it == m_env.end()) {
    value.clear();
    return false;
  }
  value = it->second;
  return true;
}

bool ServiceConfig::get(const std::string& key, std::string& value) {
  if (isPseudoKey(key)) return getEnv(key, value);
  return Config::get(key, value);
}

bool ServiceConfig::get(const std::string& key, std::string& value, std::string& defaultValue) {
  if (isPseudoKey(key)) {
    defaultValue.clear();
    return getEnv(key, value);
  }
  return Config::get(key, value, defaultValue);
}

bool ServiceConfig::set(const std::string& key, const std::string& value) {
  if (isPseudoKey(key)) return false;
  return Config::set(key, value);
}

bool ServiceConfig::set(std::vector<std::pair<std::string, std::string>> entries) {
  for (const std::pair<std::string, std::string>& entry : entries) {
    if (isPseudoKey(entry.first)) return false;
  }
  return Config::set(std::move(entries));
}

void ServiceConfig::getValues(std::map<std::string, std::string>& values) {
  Config::getValues(values);
  for (std::map<std::string, std::string>::const_iterator it = m_env.begin(); it != m_env.end();
       ++it) {
    values[it->first] = it->second;
  }
}

}  // namespace ZARN
