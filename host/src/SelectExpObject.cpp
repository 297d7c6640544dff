/*
 * Presents a query and its language to providers as a CMPISelectExp. make() stores the texts and
 * ties the C struct to its object through hdl and the table pointer; from() reverses that for
 * release, clone and getString. The remaining table entries refuse without looking at the handle.
 */
#include "SelectExpObject.h"

#include "StringObject.h"

namespace ZARN {
namespace Host {

struct SelectExpFunctions {
  static CMPIStatus release(CMPISelectExp* se) {
    // Checked first because the next line reads se->hdl, which a null se does not have.
    if (SelectExpObject::from(se) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    return releaseObject(objectOf(se->hdl));
  }

  static CMPISelectExp* clone(const CMPISelectExp* se, CMPIStatus* rc) {
    return guarded<CMPISelectExp*>(rc, nullptr, [&]() -> CMPISelectExp* {
      const SelectExpObject* self = SelectExpObject::from(se);
      if (self == nullptr) {
        setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
        return nullptr;
      }
      setRc(rc, CMPI_RC_OK);
      // The copy holds its own strings and goes to the caller, whereas getString below makes its
      // string with request ownership.
      return SelectExpObject::make(self->m_query, self->m_language, Ownership::Caller);
    });
  }

  // The 0 does not mean that the instance fails to match; only rc tells a refusal from an answer.
  static CMPIBoolean evaluate(const CMPISelectExp*, const CMPIInstance*, CMPIStatus* rc) {
    setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
    return 0;
  }

  static CMPIString* getString(const CMPISelectExp* se, CMPIStatus* rc) {
    return guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
      const SelectExpObject* self = SelectExpObject::from(se);
      if (self == nullptr) {
        setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
        return nullptr;
      }
      setRc(rc, CMPI_RC_OK);
      return StringObject::make(self->m_query, Ownership::Request);
    });
  }

  // Fills two neighbouring table slots, the two normal forms, which share one signature.
  static CMPISelectCond* noCondition(const CMPISelectExp*, CMPIStatus* rc) {
    setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
  }

  static CMPIBoolean evaluateUsingAccessor(const CMPISelectExp*, CMPIAccessor*, void*,
                                           CMPIStatus* rc) {
    setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
    return 0;
  }

  static const CMPISelectExpFT table;
};

// Matched by position; its address is what from() recognises.
const CMPISelectExpFT SelectExpFunctions::table = {
    CMPICurrentVersion,
    SelectExpFunctions::release,
    SelectExpFunctions::clone,
    SelectExpFunctions::evaluate,
    SelectExpFunctions::getString,
    SelectExpFunctions::noCondition,
    SelectExpFunctions::noCondition,
    SelectExpFunctions::evaluateUsingAccessor,
};

SelectExpObject::SelectExpObject() {
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &SelectExpFunctions::table;
}

// The returned pointer refers to a member of the object, so it is valid only as long as the object
// lives.
CMPISelectExp* SelectExpObject::make(std::string query, std::string language, Ownership how) {
  std::unique_ptr<SelectExpObject> object(new SelectExpObject());
  object->m_query = std::move(query);
  object->m_language = std::move(language);
  return &place(std::move(object), how)->m_cmpi;
}

const SelectExpObject* SelectExpObject::from(const CMPISelectExp* se) {
  if (se == nullptr || se->ft != &SelectExpFunctions::table) return nullptr;
  return static_cast<const SelectExpObject*>(objectOf(se->hdl));
}

}  // namespace Host
}  // namespace ZARN
