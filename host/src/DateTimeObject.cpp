/*
 * Puts a CimDateTime behind the CMPIDateTime handle that CMPI callers hold. make stores the value
 * in a new object whose handle points at one shared function table, and calls through that table
 * find the object again with from. That lookup accepts a handle only if its table pointer is this
 * very table, so the table's address doubles as a type tag. Functions that create objects run
 * inside guarded and name the owner of the result: the caller for clone, the request for
 * getStringFormat.
 */
#include "DateTimeObject.h"

#include "StringObject.h"

namespace ZARN {
namespace Host {

struct DateTimeFunctions {
  // Sets rc on success as well as on failure, so callers need only test the returned pointer.
  static const DateTimeObject* self(const CMPIDateTime* dt, CMPIStatus* rc) {
    const DateTimeObject* object = DateTimeObject::from(dt);
    setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return object;
  }

  static CMPIStatus release(CMPIDateTime* dt) {
    if (DateTimeObject::from(dt) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    return releaseObject(objectOf(dt->hdl));
  }

  static CMPIDateTime* clone(const CMPIDateTime* dt, CMPIStatus* rc) {
    return guarded<CMPIDateTime*>(rc, nullptr, [&]() -> CMPIDateTime* {
      const DateTimeObject* object = self(dt, rc);
      return object != nullptr ? DateTimeObject::make(object->m_value, Ownership::Caller)
                               : nullptr;
    });
  }

  // A null or foreign handle yields 0, just as a zero value does; only rc tells the two apart.
  static CMPIUint64 getBinaryFormat(const CMPIDateTime* dt, CMPIStatus* rc) {
    const DateTimeObject* object = self(dt, rc);
    // A timestamp before the epoch has no unsigned form; CMPI gives none.
    return object != nullptr ? static_cast<CMPIUint64>(object->m_value.microseconds()) : 0;
  }

  static CMPIString* getStringFormat(const CMPIDateTime* dt, CMPIStatus* rc) {
    return guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
      const DateTimeObject* object = self(dt, rc);
      return object != nullptr ? StringObject::make(object->m_value.toString(), Ownership::Request)
                               : nullptr;
    });
  }

  static CMPIBoolean isInterval(const CMPIDateTime* dt, CMPIStatus* rc) {
    const DateTimeObject* object = self(dt, rc);
    return object != nullptr && object->m_value.isInterval() ? 1 : 0;
  }

  static const CMPIDateTimeFT table;
};

// Filled by position, so the entries must keep the member order of CMPIDateTimeFT.
const CMPIDateTimeFT DateTimeFunctions::table = {
    CMPICurrentVersion,          DateTimeFunctions::release,
    DateTimeFunctions::clone,    DateTimeFunctions::getBinaryFormat,
    DateTimeFunctions::getStringFormat, DateTimeFunctions::isInterval,
};

DateTimeObject::DateTimeObject() {
  // hdl must hold the ObjectBase address, because from and release pass it to objectOf and use the
  // result as the base object.
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &DateTimeFunctions::table;
}

CMPIDateTime* DateTimeObject::make(const CimDateTime& value, Ownership how) {
  std::unique_ptr<DateTimeObject> object(new DateTimeObject());
  object->m_value = value;
  return &place(std::move(object), how)->m_cmpi;
}

const DateTimeObject* DateTimeObject::from(const CMPIDateTime* dt) {
  if (dt == nullptr || dt->ft != &DateTimeFunctions::table) return nullptr;
  return static_cast<const DateTimeObject*>(objectOf(dt->hdl));
}

}  // namespace Host
}  // namespace ZARN
