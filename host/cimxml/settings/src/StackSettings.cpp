/*
 * Serves one property of an XML file from a cached value and parses the file again only when its
 * size, inode or modification time differs from the last read. The cache is shared between threads
 * under a mutex.
 */
#include "zarn/cimxml/settings/StackSettings.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "tinyxml.h"

namespace ZARN {
namespace CimXml {

namespace {

bool readProperty(const std::string& file, const std::string& name, std::string* value) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream text;
  text << in.rdbuf();
  TiXmlDocument doc;
  doc.Parse(text.str().c_str(), nullptr, TIXML_ENCODING_UTF8);
  if (doc.Error() || doc.RootElement() == nullptr) return false;
  const TiXmlElement* properties = doc.RootElement()->FirstChildElement("properties");
  if (properties == nullptr) return false;
  // The first property with the name wins, and value is left untouched when none matches.
  for (const TiXmlElement* p = properties->FirstChildElement("property"); p; p = p->NextSiblingElement("property")) {
    const char* n = p->Attribute("name");
    const char* v = p->Attribute("value");
    if (n && v && name == n) {
      *value = v;
      return true;
    }
  }
  return false;
}

}  // namespace

StackSetting::StackSetting(std::string file, std::string name, std::string fallback)
    : m_file(std::move(file)), m_name(std::move(name)), m_fallback(std::move(fallback)) {}

std::string StackSetting::value() const {
  struct stat st {};
  const bool exists = stat(m_file.c_str(), &st) == 0;
  std::lock_guard<std::mutex> lock(m_mutex);
  // A stored size of -1 stands for a missing file, so the fallback is cached too until the file
  // appears.
  const bool same = m_read && (exists ? m_size == st.st_size && m_inode == st.st_ino &&
                                            m_mtime.tv_sec == st.st_mtim.tv_sec &&
                                            m_mtime.tv_nsec == st.st_mtim.tv_nsec
                                      : m_size == -1);
  if (!same) {
    std::string v;
    // The file was examined before this read, so a change in between leaves the older stamp stored
    // and the next call reads again.
    m_value = exists && readProperty(m_file, m_name, &v) ? v : m_fallback;
    m_read = true;
    m_size = exists ? st.st_size : -1;
    m_inode = exists ? st.st_ino : 0;
    m_mtime = exists ? st.st_mtim : timespec{};
  }
  return m_value;
}

std::string stackSettingsFile(const std::string& root) { return root + "/etc/zarn/zarn.xml"; }

}  // namespace CimXml
}  // namespace ZARN
