// CMPIInstance of the broker side. Without a class repository the instance
// knows its keys from the object path it was made with; getObjectPath
// refreshes those keys from properties of the same name.
#ifndef ZARN_HOST_INSTANCEOBJECT_H
#define ZARN_HOST_INSTANCEOBJECT_H

#include <memory>
#include <string>
#include <vector>

#include "Arena.h"
#include "ValueSlot.h"
#include "zarn/host/CimInstance.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

class InstanceObject : public ObjectBase {
 public:
  static CMPIInstance* make(const CimInstance& instance, Ownership how);
  static const InstanceObject* from(const CMPIInstance* inst);

  CimInstance model() const;

 private:
  InstanceObject();
  friend struct InstanceFunctions;

  CimObjectPath currentPath() const;
  bool acceptsProperty(const char* name) const;

  CMPIInstance m_cmpi;
  CimObjectPath m_path;
  NamedSlots m_properties;
  // Set by setPropertyFilter: only these properties (and the keys) are set.
  std::unique_ptr<std::vector<std::string>> m_filter;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_INSTANCEOBJECT_H
