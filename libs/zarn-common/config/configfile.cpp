#include "zarn/configfile.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstring>

#include <boost/filesystem.hpp>

#include "zarn/Logging.h"

namespace fs = boost::filesystem;

bool configfile::Stamp::operator==(const Stamp& other) const {
  return seconds == other.seconds && nanoseconds == other.nanoseconds &&
         device == other.device && inode == other.inode && size == other.size;
}

configfile::Stamp configfile::stampOf(const struct stat& status) {
  Stamp stamp;
  stamp.seconds = status.st_mtim.tv_sec;
  stamp.nanoseconds = status.st_mtim.tv_nsec;
  stamp.device = status.st_dev;
  stamp.inode = status.st_ino;
  stamp.size = status.st_size;
  return stamp;
}

configfile::configfile(const std::string& path)
    : m_filePath(path), m_document(new TiXmlDocument()), m_properties(nullptr) {}

configfile::~configfile() = default;

bool configfile::load() {
  m_propertyMap.clear();
  m_lastWrite = Stamp();

  // Only a path that is certainly absent counts as missing; one whose status
  // cannot be read fails below, when it is opened.
  boost::system::error_code ec;
  fs::file_status status = fs::status(fs::path(m_filePath), ec);
  if (status.type() == fs::file_not_found) {
    ZARN_LOG(ZARN::ZARN_LOG_DEBUG, "configuration file not found " << m_filePath);
    return false;
  }

  std::string error;
  struct stat opened;
  if (!readDocument(m_filePath, *m_document, error, &opened)) {
    m_properties = nullptr;
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "failed to load file " << m_filePath << " (" << error << ")");
    return false;
  }
  // The status of the file that was read, not of whatever is at the path by
  // now: a write that raced with this load is still seen as a change.
  m_lastWrite = stampOf(opened);

  TiXmlElement* root = m_document->RootElement();
  if (root == nullptr) {
    m_properties = nullptr;
    ZARN_LOG(ZARN::ZARN_LOG_ERROR,
             "invalid file " << m_filePath << " (missing ZARN-service element)");
    return false;
  }
  m_properties = root->FirstChildElement("properties");
  if (m_properties == nullptr) {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR,
             "invalid file '" << m_filePath << "' (missing properties element)");
    return false;
  }
  static const std::string kName("name");
  for (TiXmlElement* element = m_properties->FirstChildElement("property"); element != nullptr;
       element = element->NextSiblingElement("property")) {
    const std::string* name = element->Attribute(kName);
    if (name != nullptr) m_propertyMap[*name] = element;
  }
  return true;
}

bool configfile::save() {
  std::string error;
  struct stat written;
  if (writeDocument(m_filePath, *m_document, error, &written, &m_saveBuffer, m_private)) {
    m_lastWrite = stampOf(written);
    return true;
  }
  // The previous file is still in place; it is the one now recorded.
  m_lastWrite = currentStamp();
  ZARN_LOG(ZARN::ZARN_LOG_ERROR, "failed to save file " << m_filePath << " (" << error << ")");
  return false;
}

TiXmlElement* configfile::find(const std::string& key) const {
  std::map<std::string, TiXmlElement*>::const_iterator it = m_propertyMap.find(key);
  return it == m_propertyMap.end() ? nullptr : it->second;
}

namespace {

// Function statics: a configuration may be read while other units' globals
// are still being made.
const std::string& nameAttribute() {
  static const std::string name("name");
  return name;
}

const std::string& valueAttribute() {
  static const std::string value("value");
  return value;
}

}  // namespace

const std::string* configfile::valueOf(const std::string& key) const {
  static const std::string kNoValue;
  TiXmlElement* element = find(key);
  if (element == nullptr) return nullptr;
  const std::string* text = element->Attribute(valueAttribute());
  return text != nullptr ? text : &kNoValue;
}

bool configfile::get(const std::string& key, std::string& value) const {
  const std::string* text = valueOf(key);
  if (text == nullptr) {
    value.clear();
    return false;
  }
  value = *text;
  return true;
}

TiXmlElement* configfile::entryFor(const std::string& key) {
  if (m_properties == nullptr) {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR,
             "setting value is not supported, make sure to use an existing file");
    return nullptr;
  }
  TiXmlElement* element = find(key);
  if (element != nullptr) return element;
  // The name first: the attributes are written in the order they were set.
  element = new TiXmlElement("property");
  element->SetAttribute(nameAttribute(), key);
  m_properties->LinkEndChild(element);
  m_propertyMap[key] = element;
  return element;
}

bool configfile::set(const std::string& key, const std::string& value) {
  TiXmlElement* element = entryFor(key);
  if (element == nullptr) return false;
  element->SetAttribute(valueAttribute(), value);
  return true;
}

bool configfile::set(const std::string& key, std::string&& value) {
  TiXmlElement* element = entryFor(key);
  if (element == nullptr) return false;
  if (element->Attribute(valueAttribute()) == nullptr) {
    element->SetAttribute(valueAttribute(), std::string());
  }
  // The XML library has no moving setter. The text it points to is an
  // ordinary member of an attribute it allocated for this document, so it
  // may be changed in place; a copy of a megabyte value is what this spares.
  const_cast<std::string*>(element->Attribute(valueAttribute()))->swap(value);
  return true;
}

void configfile::getValues(std::map<std::string, std::string>& values) const {
  std::string value;
  for (std::map<std::string, TiXmlElement*>::const_iterator it = m_propertyMap.begin();
       it != m_propertyMap.end(); ++it) {
    get(it->first, value);
    values[it->first] = value;
  }
}

std::time_t configfile::getLastWriteTime() const {
  boost::system::error_code ec;
  std::time_t time = fs::last_write_time(fs::path(m_filePath), ec);
  if (!ec) return time;
  if (ec != boost::system::errc::no_such_file_or_directory &&
      ec != boost::system::errc::not_a_directory) {
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "error occurred while checking for last write time. file="
                                       << m_filePath << ", reason=" << ec.message());
  }
  return 0;
}

configfile::Stamp configfile::currentStamp() const {
  struct stat status;
  if (stat(m_filePath.c_str(), &status) == 0) return stampOf(status);
  if (errno != ENOENT && errno != ENOTDIR) {
    int error = errno;
    ZARN_LOG(ZARN::ZARN_LOG_ERROR, "error occurred while checking for last write time. file="
                                       << m_filePath << ", reason=" << std::strerror(error));
  }
  return Stamp();
}

bool configfile::isFileChanged() const { return !(m_lastWrite == currentStamp()); }
