// CMPIError of the broker side.
#ifndef ZARN_HOST_ERROROBJECT_H
#define ZARN_HOST_ERROROBJECT_H

#include "Arena.h"
#include "zarn/host/CimError.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

class ErrorObject : public ObjectBase {
 public:
  static CMPIError* make(const CimError& error, Ownership how);
  static const ErrorObject* from(const CMPIError* er);

  // Returns a reference into the object, valid only while the object lives; changes made by
  // setters through the handle show up in it.
  const CimError& model() const { return m_error; }

 private:
  ErrorObject();
  // ErrorFunctions works on m_error directly, so the class needs no setters.
  friend struct ErrorFunctions;

  CMPIError m_cmpi;
  CimError m_error;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_ERROROBJECT_H
