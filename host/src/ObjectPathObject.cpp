/*
 * Implements the CMPIObjectPath calls. The path is kept in parts, three strings and a set of key
 * slots, which the functions change one at a time; make splits a CimObjectPath into these parts
 * and model puts them together again for clone, toString and code outside. The string accessors
 * funnel into setText and getText, which take the member to use as an argument. Key reads add the
 * key state to what the slot returns. Handles are checked through from before an object is used,
 * and the qualifier calls answer "not supported" without looking at their handle.
 */
#include "ObjectPathObject.h"

#include "CmpiValues.h"
#include "StringObject.h"

namespace ZARN {
namespace Host {

namespace {

// Goes with an error code: both type and state say null, so the result cannot pass for a real key
// value.
CMPIData nullData() { return CMPIData{CMPI_null, CMPI_nullValue, {}}; }

}  // namespace

struct ObjectPathFunctions {
  static ObjectPathObject* self(const CMPIObjectPath* op) {
    return const_cast<ObjectPathObject*>(ObjectPathObject::from(op));
  }

  static CMPIStatus release(CMPIObjectPath* op) {
    if (self(op) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    // Reached only after self has recognised the handle, since hdl means nothing to objectOf if
    // the handle came from elsewhere.
    return releaseObject(objectOf(op->hdl));
  }

  static CMPIObjectPath* clone(const CMPIObjectPath* op, CMPIStatus* rc) {
    return guarded<CMPIObjectPath*>(rc, nullptr, [&]() -> CMPIObjectPath* {
      ObjectPathObject* object = self(op);
      setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
      // Copies by way of model and make, so the clone has its own strings and key slots and
      // belongs to the caller.
      return object != nullptr ? ObjectPathObject::make(object->model(), Ownership::Caller)
                               : nullptr;
    });
  }

  // Shared body of the three string setters. The field is a pointer to member, so one handle check
  // and one null rule hold for namespace, host and class name alike. The text is stored as given,
  // with no check of its syntax.
  static CMPIStatus setText(CMPIObjectPath* op, std::string ObjectPathObject::*field,
                            const char* text) {
    return guardStatus([&] {
      ObjectPathObject* object = self(op);
      if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      // A null pointer clears the field, since std::string must not be assigned from null.
      object->*field = text != nullptr ? text : "";
      return okStatus();
    });
  }

  // Counterpart of setText. A field that was never set gives an empty string object with rc OK,
  // not a null pointer; null is left for failure.
  static CMPIString* getText(const CMPIObjectPath* op, std::string ObjectPathObject::*field,
                             CMPIStatus* rc) {
    return guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
      ObjectPathObject* object = self(op);
      setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
      return object != nullptr ? StringObject::make(object->*field, Ownership::Request) : nullptr;
    });
  }

  static CMPIStatus setNameSpace(CMPIObjectPath* op, const char* ns) {
    return setText(op, &ObjectPathObject::m_nameSpace, ns);
  }
  static CMPIString* getNameSpace(const CMPIObjectPath* op, CMPIStatus* rc) {
    return getText(op, &ObjectPathObject::m_nameSpace, rc);
  }
  static CMPIStatus setHostname(CMPIObjectPath* op, const char* hn) {
    return setText(op, &ObjectPathObject::m_host, hn);
  }
  static CMPIString* getHostname(const CMPIObjectPath* op, CMPIStatus* rc) {
    return getText(op, &ObjectPathObject::m_host, rc);
  }
  static CMPIStatus setClassName(CMPIObjectPath* op, const char* cn) {
    return setText(op, &ObjectPathObject::m_className, cn);
  }
  static CMPIString* getClassName(const CMPIObjectPath* op, CMPIStatus* rc) {
    return getText(op, &ObjectPathObject::m_className, rc);
  }

  static CMPIStatus addKey(CMPIObjectPath* op, const char* name, const CMPIValue* value,
                           const CMPIType type) {
    return guardStatus([&] {
      ObjectPathObject* object = self(op);
      if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      // A key without a name could not be looked up later, so null and empty names are refused
      // before the value is read.
      if (name == nullptr || *name == '\0') return errorStatus(CMPI_RC_ERR_INVALID_PARAMETER);
      CimValue v;
      CMPIrc r = fromValue(value, type, &v);
      if (r != CMPI_RC_OK) return errorStatus(r);
      // Runs only after a successful conversion, so a bad value leaves the keys as they were.
      object->m_keys.set(name, ValueSlot(v));
      return okStatus();
    });
  }

  static CMPIData getKey(const CMPIObjectPath* op, const char* name, CMPIStatus* rc) {
    ObjectPathObject* object = self(op);
    if (object == nullptr) {
      setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullData();
    }
    const ValueSlot* slot = object->m_keys.find(name);
    // An unknown key is reported with the code for a missing property, the same one getKeyAt uses
    // for an index out of range.
    if (slot == nullptr) {
      setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
      return nullData();
    }
    setRc(rc, CMPI_RC_OK);
    CMPIData d = slot->data();
    // Keys carry the key state besides their value.
    d.state = static_cast<CMPIValueState>(d.state | CMPI_keyValue);
    return d;
  }

  static CMPIData getKeyAt(const CMPIObjectPath* op, CMPICount index, CMPIString** name,
                           CMPIStatus* rc) {
    return guarded<CMPIData>(rc, nullData(), [&]() -> CMPIData {
      ObjectPathObject* object = self(op);
      if (object == nullptr) {
        setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
      }
      // The index is checked against the current count: with three keys, 0 to 2 are valid. On
      // failure name is not written, so callers must check rc before using it.
      if (index >= object->m_keys.entries().size()) {
        setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
        return nullData();
      }
      const NamedSlots::Entry& e = object->m_keys.entries()[index];
      if (name != nullptr) *name = StringObject::make(e.first, Ownership::Request);
      setRc(rc, CMPI_RC_OK);
      CMPIData d = e.second.data();
      // The flag is added with OR to keep what the slot reported: CMPI_goodValue, which is 0,
      // becomes CMPI_keyValue, while a null key keeps its null flag beside it. getKey does the
      // same, and both must agree.
      d.state = static_cast<CMPIValueState>(d.state | CMPI_keyValue);
      return d;
    });
  }

  // 0 is the answer for an invalid handle as well as for a path without keys; rc separates them.
  static CMPICount getKeyCount(const CMPIObjectPath* op, CMPIStatus* rc) {
    ObjectPathObject* object = self(op);
    setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return object != nullptr ? static_cast<CMPICount>(object->m_keys.entries().size()) : 0;
  }

  static CMPIStatus setNameSpaceFromObjectPath(CMPIObjectPath* op, const CMPIObjectPath* src) {
    return guardStatus([&] {
      ObjectPathObject* object = self(op);
      const ObjectPathObject* from = ObjectPathObject::from(src);
      // Both handles are checked before anything is written, so a bad source leaves the target
      // unchanged.
      if (object == nullptr || from == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      // The string is copied, not shared: later changes to the source path do not reach this one.
      // Class name, host and keys stay as they are.
      object->m_nameSpace = from->m_nameSpace;
      return okStatus();
    });
  }

  static CMPIStatus setHostAndNameSpaceFromObjectPath(CMPIObjectPath* op,
                                                      const CMPIObjectPath* src) {
    return guardStatus([&] {
      ObjectPathObject* object = self(op);
      const ObjectPathObject* from = ObjectPathObject::from(src);
      if (object == nullptr || from == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      // Plain string assignment, so passing the same path as source and target changes nothing.
      object->m_nameSpace = from->m_nameSpace;
      object->m_host = from->m_host;
      return okStatus();
    });
  }

  // This broker keeps no class repository, so there are no qualifiers.
  static CMPIData getClassQualifier(const CMPIObjectPath*, const char*, CMPIStatus* rc) {
    // rc is set without a handle check, so even a null path gets this code and not
    // CMPI_RC_ERR_INVALID_HANDLE. The three functions below follow suit.
    setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullData();
  }
  static CMPIData getPropertyQualifier(const CMPIObjectPath*, const char*, const char*,
                                       CMPIStatus* rc) {
    setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullData();
  }
  static CMPIData getMethodQualifier(const CMPIObjectPath*, const char*, const char*,
                                     CMPIStatus* rc) {
    setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullData();
  }
  static CMPIData getParameterQualifier(const CMPIObjectPath*, const char*, const char*,
                                        const char*, CMPIStatus* rc) {
    setRc(rc, CMPI_RC_ERR_NOT_SUPPORTED);
    return nullData();
  }

  static CMPIString* toString(const CMPIObjectPath* op, CMPIStatus* rc) {
    return guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
      ObjectPathObject* object = self(op);
      setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
      // The text comes from CimObjectPath, so the parts are first joined by model; the temporary
      // path is gone once the string object exists.
      return object != nullptr ? StringObject::make(object->model().toString(), Ownership::Request)
                               : nullptr;
    });
  }

  static const CMPIObjectPathFT table;
};

// The order is that of CMPIObjectPathFT. Neighbours such as getNameSpace and getHostname have
// equal types, so the compiler would not notice if they were swapped.
const CMPIObjectPathFT ObjectPathFunctions::table = {
    CMPICurrentVersion,
    ObjectPathFunctions::release,
    ObjectPathFunctions::clone,
    ObjectPathFunctions::setNameSpace,
    ObjectPathFunctions::getNameSpace,
    ObjectPathFunctions::setHostname,
    ObjectPathFunctions::getHostname,
    ObjectPathFunctions::setClassName,
    ObjectPathFunctions::getClassName,
    ObjectPathFunctions::addKey,
    ObjectPathFunctions::getKey,
    ObjectPathFunctions::getKeyAt,
    ObjectPathFunctions::getKeyCount,
    ObjectPathFunctions::setNameSpaceFromObjectPath,
    ObjectPathFunctions::setHostAndNameSpaceFromObjectPath,
    ObjectPathFunctions::getClassQualifier,
    ObjectPathFunctions::getPropertyQualifier,
    ObjectPathFunctions::getMethodQualifier,
    ObjectPathFunctions::getParameterQualifier,
    ObjectPathFunctions::toString,
};

ObjectPathObject::ObjectPathObject() {
  // Stored as ObjectBase* because a void pointer must be turned back into the type it came from
  // before it is cast down to ObjectPathObject.
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &ObjectPathFunctions::table;
}

CMPIObjectPath* ObjectPathObject::make(const CimObjectPath& path, Ownership how) {
  std::unique_ptr<ObjectPathObject> object(new ObjectPathObject());
  object->m_nameSpace = path.nameSpace();
  object->m_className = path.className();
  object->m_host = path.host();
  // Each key goes into a slot of its own, so the new object does not depend on path after make
  // returns.
  for (const CimObjectPath::Key& k : path.keys()) object->m_keys.set(k.first, ValueSlot(k.second));
  return &place(std::move(object), how)->m_cmpi;
}

const ObjectPathObject* ObjectPathObject::from(const CMPIObjectPath* op) {
  // from returns null for a foreign handle as well as for a null one, which lets callers cover
  // both with a single test.
  if (op == nullptr || op->ft != &ObjectPathFunctions::table) return nullptr;
  return static_cast<const ObjectPathObject*>(objectOf(op->hdl));
}

// Builds a new path on each call, so the result is a snapshot: later calls to setters or addKey do
// not show in it. The host is set separately because the constructor used here takes only
// namespace and class name.
CimObjectPath ObjectPathObject::model() const {
  CimObjectPath path(m_nameSpace, m_className);
  path.setHost(m_host);
  for (const NamedSlots::Entry& e : m_keys.entries()) path.addKey(e.first, e.second.value());
  return path;
}

}  // namespace Host
}  // namespace ZARN
