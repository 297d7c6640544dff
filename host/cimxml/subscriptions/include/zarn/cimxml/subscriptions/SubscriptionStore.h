// Keeps the subscription instances (filters, listener destinations,
// subscriptions) on disk so that they outlive the host: one private file
// (0600, in a directory only the host's user may enter) per instance, each
// written whole to a temporary file beside it, flushed and renamed into
// place, so that a crash leaves either the old state or the new one.
//
// A file is the instance as CIM-XML, inside an element that names its
// owner:
//   <SUBSCRIPTION.ENTRY OWNER="alice"><INSTANCE CLASSNAME=...>...</INSTANCE></SUBSCRIPTION.ENTRY>
//
// Not safe for concurrent use: its owner serializes the calls.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_SUBSCRIPTIONSTORE_H
#define ZARN_CIMXML_SUBSCRIPTIONS_SUBSCRIPTIONSTORE_H

#include <functional>
#include <string>
#include <vector>

#include "zarn/cimxml/repository/ClassRepository.h"
#include "zarn/host/CimInstance.h"

namespace ZARN {
namespace CimXml {

struct StoredInstance {
  // The authenticated user who created it; empty when the host
  // authenticated nobody.
  std::string owner;
  Host::CimInstance instance;
  // The file's name in the store's directory; set by save().
  std::string file;
};

class SubscriptionStore {
 public:
  // `classes` give the instances' property types when files are read.
  SubscriptionStore(std::string directory, const ClassRepository& classes);

  // Every instance stored, in the order they were saved. A file that cannot
  // be read or is not an instance of a known class is told to `problem`
  // and left where it is; the others load.
  std::vector<StoredInstance> load(const std::function<void(const std::string&)>& problem);

  // Writes a new file for `entry` and sets its `file`.
  bool save(StoredInstance* entry, std::string* error);
  bool remove(const StoredInstance& entry, std::string* error);

  const std::string& directory() const { return m_directory; }

 private:
  bool makeDirectory(std::string* error);

  std::string m_directory;
  const ClassRepository& m_classes;
  unsigned long m_next = 1;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_SUBSCRIPTIONSTORE_H
