/*
 * Implements the function table through which a provider hands back the results of a request, and
 * the object that gathers them. The entries that accept results turn the C handle back into its
 * ResultObject with from(), and all but returnDone read their argument into the C++ model before
 * taking m_mutex. The item then goes into m_collected or, for instances and paths, to a sink if
 * one was set. Arguments that cannot be read are recorded by reject(), and takeInto() finally
 * moves everything gathered to the request's result.
 */
#include "ResultObject.h"

#include "CmpiValues.h"
#include "ErrorObject.h"
#include "InstanceObject.h"
#include "ObjectPathObject.h"

namespace ZARN {
namespace Host {

// ResultObject befriends this struct, so its static functions can reach the private members while
// still fitting plain function pointers.
struct ResultFunctions {
  static CMPIStatus release(CMPIResult* rslt) {
    // The broker's own result: it lives until the request ends.
    return ResultObject::from(rslt) != nullptr ? okStatus()
                                               : errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
  }

  static CMPIResult* clone(const CMPIResult*, CMPIStatus* rc) {
    setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullptr;
  }

  static CMPIStatus returnData(const CMPIResult* rslt, const CMPIValue* value,
                               const CMPIType type) {
    return guardStatus([&] {
      ResultObject* self = ResultObject::from(rslt);
      if (self == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      CimValue v;
      CMPIrc r = fromValue(value, type, &v);
      if (r != CMPI_RC_OK) {
        // Must come before the lock below: reject() takes m_mutex itself, and std::mutex cannot be
        // locked twice by one thread.
        self->reject(r, "returnData: value of an unreadable type or object");
        return errorStatus(r);
      }
      std::lock_guard<std::mutex> lock(self->m_mutex);
      self->m_collected.data.push_back(v);
      return okStatus();
    });
  }

  static CMPIStatus returnInstance(const CMPIResult* rslt, const CMPIInstance* inst) {
    return guardStatus([&] {
      ResultObject* self = ResultObject::from(rslt);
      if (self == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      const InstanceObject* object = InstanceObject::from(inst);
      if (object == nullptr) {
        // A null argument counts as a bad parameter, a non-null one that from() does not recognise
        // as a bad handle.
        CMPIrc r = inst == nullptr ? CMPI_RC_ERR_INVALID_PARAMETER : CMPI_RC_ERR_INVALID_HANDLE;
        self->reject(r, "returnInstance: no instance of this broker");
        return errorStatus(r);
      }
      CimInstance model = object->model();
      // Held during the sink call too, so provider threads returning at once reach the sink one at
      // a time. The sink must not call back into this result, or it would wait on its own lock.
      std::lock_guard<std::mutex> lock(self->m_mutex);
      if (!self->m_sink) {
        self->m_collected.instances.push_back(std::move(model));
        return okStatus();
      }
      // The first refusal is final. If the sink takes two instances and refuses the third, the
      // third and fourth both get CMPI_RC_ERR_FAILED, and the sink is not called for the fourth.
      if (self->m_sinkClosed || !self->m_sink(std::move(model))) {
        self->m_sinkClosed = true;
        return errorStatus(CMPI_RC_ERR_FAILED);
      }
      return okStatus();
    });
  }

  static CMPIStatus returnObjectPath(const CMPIResult* rslt, const CMPIObjectPath* ref) {
    return guardStatus([&] {
      ResultObject* self = ResultObject::from(rslt);
      if (self == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      const ObjectPathObject* object = ObjectPathObject::from(ref);
      if (object == nullptr) {
        CMPIrc r = ref == nullptr ? CMPI_RC_ERR_INVALID_PARAMETER : CMPI_RC_ERR_INVALID_HANDLE;
        self->reject(r, "returnObjectPath: no object path of this broker");
        return errorStatus(r);
      }
      CimObjectPath model = object->model();
      std::lock_guard<std::mutex> lock(self->m_mutex);
      // A result made with an instance sink has no path sink, so its paths are still collected
      // here.
      if (!self->m_pathSink) {
        self->m_collected.paths.push_back(std::move(model));
        return okStatus();
      }
      if (self->m_sinkClosed || !self->m_pathSink(std::move(model))) {
        self->m_sinkClosed = true;
        return errorStatus(CMPI_RC_ERR_FAILED);
      }
      return okStatus();
    });
  }

  static CMPIStatus returnDone(const CMPIResult* rslt) {
    ResultObject* self = ResultObject::from(rslt);
    if (self == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    std::lock_guard<std::mutex> lock(self->m_mutex);
    // Counted, not latched: items returned after this call are still accepted.
    ++self->m_collected.doneCount;
    return okStatus();
  }

  static CMPIStatus returnError(const CMPIResult* rslt, const CMPIError* er) {
    return guardStatus([&] {
      ResultObject* self = ResultObject::from(rslt);
      if (self == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      const ErrorObject* error = ErrorObject::from(er);
      if (error == nullptr) {
        CMPIrc r = er == nullptr ? CMPI_RC_ERR_INVALID_PARAMETER : CMPI_RC_ERR_INVALID_HANDLE;
        self->reject(r, "returnError: no error object of this broker");
        return errorStatus(r);
      }
      std::lock_guard<std::mutex> lock(self->m_mutex);
      self->m_collected.errors.push_back(error->model());
      return okStatus();
    });
  }

  static const CMPIResultFT table;
};

// Entries are matched by position. The table's address also marks a CMPIResult as one of ours, see
// from().
const CMPIResultFT ResultFunctions::table = {
    CMPICurrentVersion,
    ResultFunctions::release,
    ResultFunctions::clone,
    ResultFunctions::returnData,
    ResultFunctions::returnInstance,
    ResultFunctions::returnObjectPath,
    ResultFunctions::returnDone,
    ResultFunctions::returnError,
};

ResultObject::ResultObject() {
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &ResultFunctions::table;
}

ResultObject* ResultObject::make() {
  return place(std::unique_ptr<ResultObject>(new ResultObject()), Ownership::Pinned);
}

// The sink is set before the pointer is handed out, so no lock is needed.
ResultObject* ResultObject::make(InstanceSink sink) {
  ResultObject* self = make();
  self->m_sink = std::move(sink);
  return self;
}

ResultObject* ResultObject::make(PathSink sink) {
  ResultObject* self = make();
  self->m_pathSink = std::move(sink);
  return self;
}

// The table address is compared before hdl is used, since the downcast is valid only for a
// ResultObject.
ResultObject* ResultObject::from(const CMPIResult* rslt) {
  if (rslt == nullptr || rslt->ft != &ResultFunctions::table) return nullptr;
  return static_cast<ResultObject*>(objectOf(rslt->hdl));
}

// Keeps the first rejection only: an unreadable value followed by a null instance leaves the code
// and text of the value.
void ResultObject::reject(CMPIrc rc, const char* what) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_collected.rejected.ok()) m_collected.rejected = CimStatus(rc, what);
}

void ResultObject::takeInto(RequestResult* result) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // Saved first because the assignment below overwrites the whole result, status included.
  CimStatus status = result->status;
  *result = std::move(m_collected);
  result->status = status;
  // A moved-from object has unspecified contents; the reset makes a second take start from an
  // empty result.
  m_collected = RequestResult();
}

}  // namespace Host
}  // namespace ZARN
