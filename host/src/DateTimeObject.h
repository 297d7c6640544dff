// CMPIDateTime of the broker side.
#ifndef ZARN_HOST_DATETIMEOBJECT_H
#define ZARN_HOST_DATETIMEOBJECT_H

#include "Arena.h"
#include "zarn/host/CimDateTime.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

// The handle is the member m_cmpi, so it dies with the object. Its hdl holds the object's own
// address: a plain copy of the object would still point at the original.
class DateTimeObject : public ObjectBase {
 public:
  static CMPIDateTime* make(const CimDateTime& value, Ownership how);
  static const DateTimeObject* from(const CMPIDateTime* dt);

  const CimDateTime& value() const { return m_value; }

 private:
  DateTimeObject();
  friend struct DateTimeFunctions;

  CMPIDateTime m_cmpi;
  CimDateTime m_value;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_DATETIMEOBJECT_H
