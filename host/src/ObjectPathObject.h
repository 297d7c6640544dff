// CMPIObjectPath of the broker side.
#ifndef ZARN_HOST_OBJECTPATHOBJECT_H
#define ZARN_HOST_OBJECTPATHOBJECT_H

#include <string>

#include "Arena.h"
#include "ValueSlot.h"
#include "zarn/host/CimObjectPath.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

// Holds the path as separate parts so that setters can change one of them without rebuilding the
// rest. ObjectPathFunctions reaches these members directly.
class ObjectPathObject : public ObjectBase {
 public:
  static CMPIObjectPath* make(const CimObjectPath& path, Ownership how);
  static const ObjectPathObject* from(const CMPIObjectPath* op);

  // Returns by value and copies the keys, so keep the result when it is needed more than once.
  CimObjectPath model() const;

 private:
  ObjectPathObject();
  friend struct ObjectPathFunctions;

  CMPIObjectPath m_cmpi;
  std::string m_nameSpace;
  std::string m_className;
  std::string m_host;
  NamedSlots m_keys;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_OBJECTPATHOBJECT_H
