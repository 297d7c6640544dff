#include "zarn/Config.h"

#include <tinyxml.h>

#include <memory>

#include "zarn/Logging.h"
#include "zarn/configfile.h"

namespace ZARN {

Config::Config() : m_automaticReload(false) {}

Config::~Config() {
  for (std::vector<configfile*>::reverse_iterator it = m_files.rbegin(); it != m_files.rend();
       ++it) {
    delete *it;
  }
}

bool Config::addFile(const std::string& path, bool required) {
  std::unique_ptr<configfile> file(new configfile(path));
  bool loaded = file->load();
  if (!loaded && required) return false;
  m_files.push_back(file.get());
  file.release();
  return loaded;
}

bool Config::addNewFile(const std::string& path, const std::string& rootName) {
  TiXmlDocument document;
  TiXmlElement* root = new TiXmlElement(rootName);
  document.LinkEndChild(root);
  root->LinkEndChild(new TiXmlElement("properties"));
  std::string error;
  if (!configfile::writeDocument(path, document, error)) {
    ZARN_LOG(ZARN_LOG_ERROR, "failed to create new file " << path << " (" << error << ")");
    return false;
  }
  return addFile(path, true);
}

bool Config::get(const std::string& key, std::string& value) {
  for (std::vector<configfile*>::reverse_iterator it = m_files.rbegin(); it != m_files.rend();
       ++it) {
    configfile* file = *it;
    if (m_automaticReload && file->isFileChanged()) {
      ZARN_LOG(ZARN_LOG_INFO, "Reloading new configuration. file=" << file->getFilePath());
      if (!file->load()) {
        ZARN_LOG(ZARN_LOG_ERROR, "Unable to reload configuration file: " << file->getFilePath());
      }
    }
    if (file->get(key, value)) return true;
  }
  value.clear();
  return false;
}

bool Config::get(const std::string& key, std::string& value, std::string& defaultValue) {
  if (!get(key, value)) return false;
  m_files.front()->get(key, defaultValue);
  return true;
}

bool Config::set(const std::string& key, const std::string& value) {
  std::string current;
  if (get(key, current) && current == value) return true;
  if (m_files.empty()) {
    ZARN_LOG(ZARN_LOG_ERROR, "file list is empty");
    return false;
  }
  configfile* last = m_files.back();
  if (!last->set(key, value)) return false;
  if (last->save()) return true;
  // The file on disk is still the previous one, whole. Without reading it
  // again the unsaved value would stay in memory as the effective one, and a
  // retry with the same value would be taken as already stored.
  last->load();
  return false;
}

void Config::getValues(std::map<std::string, std::string>& values) {
  values.clear();
  for (std::vector<configfile*>::iterator it = m_files.begin(); it != m_files.end(); ++it) {
    (*it)->getValues(values);
  }
}

}  // namespace ZARN
