/*
 * Implements the CMPIInstance calls over an object path, a set of named property slots and an
 * optional property filter. make fills path and slots from a CimInstance, callers then change them
 * through the function table, and model turns the result back into a CimInstance. Keys live in two
 * places, in the path and possibly as properties; currentPath merges them on demand, so a property
 * set later shows in the path without a write to m_path. The filter acts when a property is set,
 * not when it is read.
 */
#include "InstanceObject.h"

#include "CmpiValues.h"
#include "Names.h"
#include "ObjectPathObject.h"
#include "StringObject.h"

namespace ZARN {
namespace Host {

namespace {

// Returned with an error code, so that callers who ignore rc still see a value marked as null.
CMPIData nullData() { return CMPIData{CMPI_null, CMPI_nullValue, {}}; }

}  // namespace

struct InstanceFunctions {
  // Does not touch rc, unlike a lookup that reports by itself; the functions below set it or
  // return a status.
  static InstanceObject* self(const CMPIInstance* inst) {
    return const_cast<InstanceObject*>(InstanceObject::from(inst));
  }

  static CMPIStatus release(CMPIInstance* inst) {
    if (self(inst) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    return releaseObject(objectOf(inst->hdl));
  }

  static CMPIInstance* clone(const CMPIInstance* inst, CMPIStatus* rc) {
    return guarded<CMPIInstance*>(rc, nullptr, [&]() -> CMPIInstance* {
      InstanceObject* object = self(inst);
      setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
      if (object == nullptr) return nullptr;
      CMPIInstance* copy = InstanceObject::make(object->model(), Ownership::Caller);
      // model carries no filter, so it is copied by hand. The clone gets its own list, and a new
      // filter on either instance leaves the other alone.
      if (object->m_filter) {
        self(copy)->m_filter.reset(new std::vector<std::string>(*object->m_filter));
      }
      return copy;
    });
  }

  static CMPIData getProperty(const CMPIInstance* inst, const char* name, CMPIStatus* rc) {
    InstanceObject* object = self(inst);
    if (object == nullptr) {
      setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullData();
    }
    const ValueSlot* slot = object->m_properties.find(name);
    if (slot == nullptr) {
      setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
      return nullData();
    }
    setRc(rc, CMPI_RC_OK);
    return slot->data();
  }

  static CMPIData getPropertyAt(const CMPIInstance* inst, CMPICount index, CMPIString** name,
                                CMPIStatus* rc) {
    return guarded<CMPIData>(rc, nullData(), [&]() -> CMPIData {
      InstanceObject* object = self(inst);
      if (object == nullptr) {
        setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
      }
      // Valid indexes run from 0 to count - 1: with two properties, index 2 is refused. name is
      // left unwritten on this path.
      if (index >= object->m_properties.entries().size()) {
        setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
        return nullData();
      }
      const NamedSlots::Entry& e = object->m_properties.entries()[index];
      // The name is optional for the caller; its string is created only if asked for and belongs
      // to the request.
      if (name != nullptr) *name = StringObject::make(e.first, Ownership::Request);
      setRc(rc, CMPI_RC_OK);
      return e.second.data();
    });
  }

  static CMPICount getPropertyCount(const CMPIInstance* inst, CMPIStatus* rc) {
    InstanceObject* object = self(inst);
    setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return object != nullptr ? static_cast<CMPICount>(object->m_properties.entries().size()) : 0;
  }

  static CMPIStatus setProperty(const CMPIInstance* inst, const char* name,
                                const CMPIValue* value, CMPIType type) {
    return guardStatus([&] {
      InstanceObject* object = self(inst);
      if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      if (name == nullptr || *name == '\0') return errorStatus(CMPI_RC_ERR_INVALID_PARAMETER);
      CimValue v;
      // The value is converted before the filter is asked, so an unreadable value is an error even
      // for a property that would be dropped.
      CMPIrc r = fromValue(value, type, &v);
      if (r != CMPI_RC_OK) return errorStatus(r);
      // A property outside the filter is dropped and the call still returns OK. A provider can
      // thus set everything it knows without checking what was requested.
      if (object->acceptsProperty(name)) object->m_properties.set(name, ValueSlot(std::move(v)));
      return okStatus();
    });
  }

  static CMPIObjectPath* getObjectPath(const CMPIInstance* inst, CMPIStatus* rc) {
    return guarded<CMPIObjectPath*>(rc, nullptr, [&]() -> CMPIObjectPath* {
      InstanceObject* object = self(inst);
      setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
      return object != nullptr ? ObjectPathObject::make(object->currentPath(), Ownership::Request)
                               : nullptr;
    });
  }

  static CMPIStatus setPropertyFilter(CMPIInstance* inst, const char** propertyList,
                                      const char** keys) {
    return guardStatus([&] {
      InstanceObject* object = self(inst);
      if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      // No list means no filter, and later calls to setProperty accept any name again. A list
      // whose first entry is the null terminator is different: it admits only the names in keys
      // and the keys of the path.
      if (propertyList == nullptr) {
        object->m_filter.reset();
        return okStatus();
      }
      // The new list is built aside and swapped in when complete, so an exception while copying
      // leaves the old filter in force. Properties already stored are not removed by a new filter.
      std::unique_ptr<std::vector<std::string>> filter(new std::vector<std::string>());
      for (const char** p = propertyList; *p != nullptr; ++p) filter->push_back(*p);
      for (const char** k = keys; k != nullptr && *k != nullptr; ++k) filter->push_back(*k);
      object->m_filter = std::move(filter);
      return okStatus();
    });
  }

  static CMPIStatus setObjectPath(CMPIInstance* inst, const CMPIObjectPath* op) {
    return guardStatus([&] {
      InstanceObject* object = self(inst);
      const ObjectPathObject* path = ObjectPathObject::from(op);
      if (object == nullptr || path == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      // Replaces the path but not the properties. The new path's keys now decide which properties
      // feed getObjectPath and which names pass the filter as keys.
      object->m_path = path->model();
      return okStatus();
    });
  }

  // The origin argument is ignored, so the result is the same as that of setProperty.
  static CMPIStatus setPropertyWithOrigin(const CMPIInstance* inst, const char* name,
                                          const CMPIValue* value, const CMPIType type,
                                          const char*) {
    return setProperty(inst, name, value, type);
  }

  static const CMPIInstanceFT table;
};

// Positional: keep the order of CMPIInstanceFT.
const CMPIInstanceFT InstanceFunctions::table = {
    CMPICurrentVersion,
    InstanceFunctions::release,
    InstanceFunctions::clone,
    InstanceFunctions::getProperty,
    InstanceFunctions::getPropertyAt,
    InstanceFunctions::getPropertyCount,
    InstanceFunctions::setProperty,
    InstanceFunctions::getObjectPath,
    InstanceFunctions::setPropertyFilter,
    InstanceFunctions::setObjectPath,
    InstanceFunctions::setPropertyWithOrigin,
};

InstanceObject::InstanceObject() {
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &InstanceFunctions::table;
}

CMPIInstance* InstanceObject::make(const CimInstance& instance, Ownership how) {
  std::unique_ptr<InstanceObject> object(new InstanceObject());
  object->m_path = instance.path();
  // A provider sets the properties of a new instance one by one; room for
  // a usual class's worth spares it most of the moves while they grow.
  // Only instances get it: paths, arguments and contexts hold a slot or two.
  object->m_properties.reserve(instance.properties().empty() ? 16 : instance.properties().size());
  // Slots are filled directly, without acceptsProperty; a new object has no filter yet.
  for (const CimInstance::Property& p : instance.properties()) {
    object->m_properties.set(p.first, ValueSlot(p.second));
  }
  return &place(std::move(object), how)->m_cmpi;
}

const InstanceObject* InstanceObject::from(const CMPIInstance* inst) {
  if (inst == nullptr || inst->ft != &InstanceFunctions::table) return nullptr;
  return static_cast<const InstanceObject*>(objectOf(inst->hdl));
}

// Returns a copy of the path with keys updated from properties. With key Name="a" and a property
// Name="b", the result gets Name="b", while m_path still holds "a". A key whose property is
// missing or null keeps the value from the path. Properties that are not keys of m_path are never
// added.
CimObjectPath InstanceObject::currentPath() const {
  CimObjectPath path = m_path;
  // Loops over m_path and not over the copy, because addKey changes the copy during the loop.
  for (const CimObjectPath::Key& k : m_path.keys()) {
    const ValueSlot* slot = m_properties.find(k.first.c_str());
    if (slot != nullptr && !slot->value().isNull()) path.addKey(k.first, slot->value());
  }
  return path;
}

bool InstanceObject::acceptsProperty(const char* name) const {
  if (!m_filter) return true;
  for (const std::string& allowed : *m_filter) {
    if (sameName(allowed.c_str(), name)) return true;
  }
  // Keys of the path pass even if the filter does not list them; otherwise currentPath would miss
  // values set for them.
  return m_path.key(name) != nullptr;
}

// Starts from currentPath, so the keys in the result agree with the non-null properties of the
// same name.
CimInstance InstanceObject::model() const {
  CimInstance instance(currentPath());
  instance.reserve(m_properties.entries().size());
  // Slot names are unique already: each is added without a search.
  for (const NamedSlots::Entry& e : m_properties.entries()) instance.addUnique(e.first, e.second.value());
  return instance;
}

}  // namespace Host
}  // namespace ZARN
