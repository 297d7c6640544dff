// CMPIContext of the broker side: the named entries of one request.
#ifndef ZARN_HOST_CONTEXTOBJECT_H
#define ZARN_HOST_CONTEXTOBJECT_H

#include <string>

#include "Arena.h"
#include "ValueSlot.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

class ContextObject : public ObjectBase {
 public:
  static CMPIContext* make(const NamedSlots& entries, Ownership how);
  static const ContextObject* from(const CMPIContext* ctx);

  const NamedSlots& entries() const { return m_entries; }

 private:
  ContextObject();
  friend struct ContextFunctions;

  CMPIContext m_cmpi;
  NamedSlots m_entries;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_CONTEXTOBJECT_H
