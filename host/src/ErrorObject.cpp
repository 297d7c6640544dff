/*
 * Lets CMPI callers read and change a CimError through a CMPIError handle. Calls enter through one
 * function table, look up the object behind the handle with self, and then work on its m_error in
 * place. Text and array fields share four templates that take the field as a template argument,
 * while the enum fields have functions of their own. Getters for text and arrays build
 * request-owned objects from the current field, so a later setter call does not go through them.
 * clone makes a caller-owned object from the whole error.
 */
#include "ErrorObject.h"

#include "ArrayObject.h"
#include "CmpiValues.h"
#include "StringObject.h"

namespace ZARN {
namespace Host {

struct ErrorFunctions {
  // Getters and setters share this lookup, which is why constness is cast away here. Getters pass
  // rc and have it set on both outcomes; setters and release leave it out and report a bad handle
  // in the CMPIStatus they return.
  static ErrorObject* self(const CMPIError* er, CMPIStatus* rc = nullptr) {
    ErrorObject* object = const_cast<ErrorObject*>(ErrorObject::from(er));
    setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return object;
  }

  static CMPIStatus release(CMPIError* er) {
    if (self(er) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    return releaseObject(objectOf(er->hdl));
  }

  static CMPIError* clone(const CMPIError* er, CMPIStatus* rc) {
    return guarded<CMPIError*>(rc, nullptr, [&]() -> CMPIError* {
      ErrorObject* object = self(er, rc);
      return object != nullptr ? ErrorObject::make(object->m_error, Ownership::Caller) : nullptr;
    });
  }

  // A table slot has no parameter to say which field is meant, so the field is fixed at compile
  // time. getText<&CimError::message> and getText<&CimError::messageId> are thus two separate
  // functions with the same plain signature.
  template <std::string CimError::*field>
  static CMPIString* getText(const CMPIError* er, CMPIStatus* rc) {
    return guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
      ErrorObject* object = self(er, rc);
      return object != nullptr ? StringObject::make(object->m_error.*field, Ownership::Request)
                               : nullptr;
    });
  }

  template <std::string CimError::*field>
  static CMPIStatus setText(CMPIError* er, const char* text) {
    return guardStatus([&] {
      ErrorObject* object = self(er);
      if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      // Null text clears the field to an empty string; assigning a null pointer to std::string
      // would be undefined behaviour.
      object->m_error.*field = text != nullptr ? text : "";
      return okStatus();
    });
  }

  template <CimValue CimError::*field>
  static CMPIArray* getArray(const CMPIError* er, CMPIStatus* rc) {
    return guarded<CMPIArray*>(rc, nullptr, [&]() -> CMPIArray* {
      ErrorObject* object = self(er, rc);
      // A field that was never filled gives a null array while rc stays at the OK set by self. A
      // null result is therefore an error only if rc says so.
      if (object == nullptr || (object->m_error.*field).isNull()) return nullptr;
      return ArrayObject::make(object->m_error.*field, Ownership::Request);
    });
  }

  template <CimValue CimError::*field>
  static CMPIStatus setArray(CMPIError* er, const CMPIArray* values) {
    return guardStatus([&] {
      ErrorObject* object = self(er);
      if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      // fromValue reads from a CMPIValue, so the bare array pointer is wrapped in one and
      // announced as CMPI_stringA.
      CMPIValue v;
      v.array = const_cast<CMPIArray*>(values);
      // The conversion goes into a local first. If it fails, the function returns before the
      // assignment and the error keeps its former array.
      CimValue read;
      CMPIrc r = fromValue(&v, CMPI_stringA, &read);
      if (r != CMPI_RC_OK) return errorStatus(r);
      object->m_error.*field = read;
      return okStatus();
    });
  }

  // The getters for enum fields return a neutral value for an invalid handle, and a valid error
  // may hold that same value. Callers that care must look at rc.
  static CMPIErrorType getErrorType(const CMPIError* er, CMPIStatus* rc) {
    ErrorObject* object = self(er, rc);
    return object != nullptr ? object->m_error.errorType : UnknownErrorType;
  }
  static CMPIErrorSeverity getPerceivedSeverity(const CMPIError* er, CMPIStatus* rc) {
    ErrorObject* object = self(er, rc);
    return object != nullptr ? object->m_error.severity : ErrorSevUnknown;
  }
  static CMPIErrorProbableCause getProbableCause(const CMPIError* er, CMPIStatus* rc) {
    ErrorObject* object = self(er, rc);
    return static_cast<CMPIErrorProbableCause>(object != nullptr ? object->m_error.probableCause
                                                                 : 0);
  }
  static CMPIErrorSrcFormat getErrorSourceFormat(const CMPIError* er, CMPIStatus* rc) {
    ErrorObject* object = self(er, rc);
    return object != nullptr ? object->m_error.errorSourceFormat : CMPIErrSrcUnknown;
  }
  // Two codes are in play: the return value is the status stored in the error, and rc tells
  // whether this call worked. An invalid handle returns CMPI_RC_OK here with
  // CMPI_RC_ERR_INVALID_HANDLE in rc.
  static CMPIrc getCIMStatusCode(const CMPIError* er, CMPIStatus* rc) {
    ErrorObject* object = self(er, rc);
    return object != nullptr ? object->m_error.statusCode : CMPI_RC_OK;
  }
  static CMPIStatus setErrorType(CMPIError* er, const CMPIErrorType type) {
    ErrorObject* object = self(er);
    if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    object->m_error.errorType = type;
    return okStatus();
  }
  static CMPIStatus setErrorSourceFormat(CMPIError* er, const CMPIErrorSrcFormat format) {
    ErrorObject* object = self(er);
    if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    object->m_error.errorSourceFormat = format;
    return okStatus();
  }
  // Takes a non-const array, unlike setArray. The two function types differ, so setArray itself
  // could not be used where this signature is required.
  static CMPIStatus setMessageArguments(CMPIError* er, CMPIArray* values) {
    return setArray<&CimError::messageArguments>(er, values);
  }

  static const CMPIErrorFT table;
};

// Entries are matched to CMPIErrorFT by position alone. Many of them have the same type, so
// swapping two getText lines would still compile and make callers read the wrong field.
const CMPIErrorFT ErrorFunctions::table = {
    CMPICurrentVersion,
    ErrorFunctions::release,
    ErrorFunctions::clone,
    ErrorFunctions::getErrorType,
    ErrorFunctions::getText<&CimError::otherErrorType>,
    ErrorFunctions::getText<&CimError::owningEntity>,
    ErrorFunctions::getText<&CimError::messageId>,
    ErrorFunctions::getText<&CimError::message>,
    ErrorFunctions::getPerceivedSeverity,
    ErrorFunctions::getProbableCause,
    ErrorFunctions::getText<&CimError::probableCauseDescription>,
    ErrorFunctions::getArray<&CimError::recommendedActions>,
    ErrorFunctions::getText<&CimError::errorSource>,
    ErrorFunctions::getErrorSourceFormat,
    ErrorFunctions::getText<&CimError::otherErrorSourceFormat>,
    ErrorFunctions::getCIMStatusCode,
    ErrorFunctions::getText<&CimError::statusCodeDescription>,
    ErrorFunctions::getArray<&CimError::messageArguments>,
    ErrorFunctions::setErrorType,
    ErrorFunctions::setText<&CimError::otherErrorType>,
    ErrorFunctions::setText<&CimError::probableCauseDescription>,
    ErrorFunctions::setArray<&CimError::recommendedActions>,
    ErrorFunctions::setText<&CimError::errorSource>,
    ErrorFunctions::setErrorSourceFormat,
    ErrorFunctions::setText<&CimError::otherErrorSourceFormat>,
    ErrorFunctions::setText<&CimError::statusCodeDescription>,
    ErrorFunctions::setMessageArguments,
};

ErrorObject::ErrorObject() {
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &ErrorFunctions::table;
}

CMPIError* ErrorObject::make(const CimError& error, Ownership how) {
  // Held by unique_ptr until place takes it over, so the object is freed if copying the error
  // throws.
  std::unique_ptr<ErrorObject> object(new ErrorObject());
  object->m_error = error;
  return &place(std::move(object), how)->m_cmpi;
}

const ErrorObject* ErrorObject::from(const CMPIError* er) {
  // The table is compared before hdl is used: a handle made by another implementation may keep
  // something quite different in hdl.
  if (er == nullptr || er->ft != &ErrorFunctions::table) return nullptr;
  return static_cast<const ErrorObject*>(objectOf(er->hdl));
}

}  // namespace Host
}  // namespace ZARN
