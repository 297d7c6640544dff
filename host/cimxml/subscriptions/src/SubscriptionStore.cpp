#include "zarn/cimxml/subscriptions/SubscriptionStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "zarn/AtomicFile.h"
#include "zarn/cimxml/codec/CimXmlDecoder.h"
#include "zarn/cimxml/codec/CimXmlEncoder.h"
#include "zarn/cimxml/codec/XmlDocument.h"
#include "zarn/cimxml/codec/XmlEscape.h"

namespace ZARN {
namespace CimXml {

namespace {

const char kEntry[] = "SUBSCRIPTION.ENTRY";
const char kSuffix[] = ".xml";
// Deep enough for a subscription's references, no deeper.
const std::size_t kMaxDepth = 16;

// "<number>.xml", the store's own names; 0 for any other name.
unsigned long numberOf(const std::string& name) {
  const std::size_t dot = name.size() > 4 ? name.size() - 4 : 0;
  if (dot == 0 || name.compare(dot, std::string::npos, kSuffix) != 0) return 0;
  unsigned long n = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9' || n > 1000000000UL) return 0;
    n = n * 10 + static_cast<unsigned long>(name[i] - '0');
  }
  return n;
}

bool readWhole(const std::string& path, std::string* text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream out;
  out << in.rdbuf();
  *text = out.str();
  return !in.bad();
}

}  // namespace

SubscriptionStore::SubscriptionStore(std::string directory, const ClassRepository& classes)
    : m_directory(std::move(directory)), m_classes(classes) {}

bool SubscriptionStore::makeDirectory(std::string* error) {
  // The parents are the installation's; only the last one is private.
  for (std::size_t at = 1; at <= m_directory.size(); ++at) {
    if (at != m_directory.size() && m_directory[at] != '/') continue;
    const std::string part = m_directory.substr(0, at);
    const bool last = at == m_directory.size();
    if (mkdir(part.c_str(), last ? 0700 : 0755) != 0 && errno != EEXIST) {
      *error = part + ": " + std::strerror(errno);
      return false;
    }
  }
  struct stat st;
  if (stat(m_directory.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *error = m_directory + ": not a directory";
    return false;
  }
  if ((st.st_mode & 07777) != 0700 && chmod(m_directory.c_str(), 0700) != 0) {
    *error = m_directory + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

std::vector<StoredInstance> SubscriptionStore::load(const std::function<void(const std::string&)>& problem) {
  std::vector<std::pair<unsigned long, std::string>> files;
  if (DIR* dir = opendir(m_directory.c_str())) {
    while (const dirent* e = readdir(dir)) {
      const unsigned long n = numberOf(e->d_name);
      if (n > 0) files.emplace_back(n, e->d_name);
    }
    closedir(dir);
  } else if (errno != ENOENT) {
    problem(m_directory + ": " + std::strerror(errno));
  }
  std::sort(files.begin(), files.end());
  std::vector<StoredInstance> out;
  for (const auto& f : files) {
    m_next = std::max(m_next, f.first + 1);
    const std::string path = m_directory + "/" + f.second;
    std::string text;
    if (!readWhole(path, &text)) {
      problem(path + ": cannot be read");
      continue;
    }
    XmlDocument doc;
    XmlError xmlError;
    if (!doc.parse(text, kMaxDepth, &xmlError)) {
      problem(path + ": not a stored subscription (line " + std::to_string(xmlError.line) + ": " +
              xmlError.message + ")");
      continue;
    }
    const XmlElement* root = doc.root();
    const XmlElement* inst = root ? root->firstChild() : nullptr;
    if (!isElement(root, kEntry) || !isElement(inst, "INSTANCE") || inst->nextSibling()) {
      problem(path + ": not a stored subscription");
      continue;
    }
    const char* className = inst->attribute("CLASSNAME");
    if (className == nullptr || m_classes.find(className) == nullptr) {
      problem(path + ": not an instance of a known class");
      continue;
    }
    StoredInstance entry;
    std::string why;
    if (!readInstance(inst, "root/interop", m_classes, &entry.instance, &why)) {
      problem(path + ": " + why);
      continue;
    }
    const char* owner = root->attribute("OWNER");
    entry.owner = owner ? owner : "";
    entry.file = f.second;
    out.push_back(std::move(entry));
  }
  return out;
}

bool SubscriptionStore::save(StoredInstance* entry, std::string* error) {
  if (!makeDirectory(error)) return false;
  std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n<";
  text += kEntry;
  text += " OWNER=\"";
  appendXmlAttribute(text, entry->owner);
  text += "\">";
  InstanceFormat format;
  format.cls = m_classes.find(entry->instance.className());
  writeInstance(text, entry->instance, format);
  text += "</";
  text += kEntry;
  text += ">\n";
  const std::string name = std::to_string(m_next) + kSuffix;
  const AtomicWriteResult written = writeFileAtomically(m_directory + "/" + name, text, kPrivateFileMode);
  if (!written.ok) {
    *error = m_directory + "/" + name + ": " + written.error;
    return false;
  }
  ++m_next;
  entry->file = name;
  return true;
}

bool SubscriptionStore::remove(const StoredInstance& entry, std::string* error) {
  const std::string path = m_directory + "/" + entry.file;
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    *error = path + ": " + std::strerror(errno);
    return false;
  }
  // The removal must last as a write does: the directory entry is flushed.
  const int fd = open(m_directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return true;
}

}  // namespace CimXml
}  // namespace ZARN
