#include "zarn/Config.h"

#include <tinyxml.h>

#include <memory>
#include <utility>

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

bool Config::addFile(const std::string& path, bool required, FileAccess access) {
  std::unique_ptr<configfile> file(new configfile(path));
  file->setPrivate(access == FileAccess::Private);
  bool loaded = file->load();
  if (!loaded && required) return false;
  m_files.push_back(file.get());
  file.release();
  return loaded;
}

bool Config::addNewFile(const std::string& path, const std::string& rootName, FileAccess access) {
  TiXmlDocument document;
  TiXmlElement* root = new TiXmlElement(rootName);
  document.LinkEndChild(root);
  root->LinkEndChild(new TiXmlElement("properties"));
  std::string error;
  if (!configfile::writeDocument(path, document, error, nullptr, nullptr, access == FileAccess::Private)) {
    ZARN_LOG(ZARN_LOG_ERROR, "failed to create new file " << path << " (" << error << ")");
    return false;
  }
  return addFile(path, true, access);
}

const std::string* Config::lookup(const std::string& key) {
  for (std::vector<configfile*>::reverse_iterator it = m_files.rbegin(); it != m_files.rend();
       ++it) {
    configfile* file = *it;
    if (m_automaticReload && file->isFileChanged()) {
      ZARN_LOG(ZARN_LOG_INFO, "Reloading new configuration. file=" << file->getFilePath());
      if (!file->load()) {
        ZARN_LOG(ZARN_LOG_ERROR, "Unable to reload configuration file: " << file->getFilePath());
      }
    }
    if (const std::string* value = file->valueOf(key)) return value;
  }
  return nullptr;
}

bool Config::get(const std::string& key, std::string& value) {
  const std::string* found = lookup(key);
  if (found == nullptr) {
    value.clear();
    return false;
  }
  value = *found;
  return true;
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

bool Config::set(std::vector<std::pair<std::string, std::string>> entries) {
  std::map<std::string, std::size_t> lastEntry;
  for (std::size_t i = 0; i < entries.size(); ++i) lastEntry[entries[i].first] = i;

  // Every lookup before the first change in memory: a lookup may reload the
  // last file, which would drop changes made before it. The values are
  // compared in place; the job store's are megabytes.
  std::vector<std::size_t> changed;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (lastEntry[entries[i].first] != i) continue;
    const std::string* current = lookup(entries[i].first);
    if (current != nullptr && *current == entries[i].second) continue;
    changed.push_back(i);
  }
  if (changed.empty()) return true;
  if (m_files.empty()) {
    ZARN_LOG(ZARN_LOG_ERROR, "file list is empty");
    return false;
  }
  configfile* last = m_files.back();
  // A file refuses every key or none (it lacks its properties element), so
  // a refusal comes before anything has changed.
  for (std::size_t i : changed) {
    if (!last->set(entries[i].first, std::move(entries[i].second))) return false;
  }
  if (last->save()) return true;
  last->load();  // as in the single set
  return false;
}

void Config::getValues(std::map<std::string, std::string>& values) {
  values.clear();
  for (std::vector<configfile*>::iterator it = m_files.begin(); it != m_files.end(); ++it) {
    (*it)->getValues(values);
  }
}

}  // namespace ZARN
