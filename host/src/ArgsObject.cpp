/*
 * Implements the CMPIArgs function table over a list of named value slots. Providers reach an
 * argument list through the C struct, whose ft and hdl fields lead from() back to the C++ object,
 * while the broker fills one with make() and reads it back with model(). Each table function first
 * resolves its handle and answers CMPI_RC_ERR_INVALID_HANDLE when that fails; those that allocate
 * turn exceptions into a status.
 */
#include "ArgsObject.h"

#include "CmpiValues.h"
#include "StringObject.h"

namespace ZARN {
namespace Host {

namespace {

CMPIData nullData() { return CMPIData{CMPI_null, CMPI_nullValue, {}}; }

}  // namespace

struct ArgsFunctions {
  // Drops const because CMPI passes a const handle even to addArg, which changes the list.
  static ArgsObject* self(const CMPIArgs* as) {
    return const_cast<ArgsObject*>(ArgsObject::from(as));
  }

  static CMPIStatus release(CMPIArgs* as) {
    if (self(as) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    return releaseObject(objectOf(as->hdl));
  }

  static CMPIArgs* clone(const CMPIArgs* as, CMPIStatus* rc) {
    return guarded<CMPIArgs*>(rc, nullptr, [&]() -> CMPIArgs* {
      ArgsObject* object = self(as);
      setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
      // The copy is rebuilt from the model into slots of its own and joins no arena, so it
      // outlives the request until release() is called on it.
      return object != nullptr ? ArgsObject::make(object->model(), Ownership::Caller) : nullptr;
    });
  }

  static CMPIStatus addArg(const CMPIArgs* as, const char* name, const CMPIValue* value,
                           const CMPIType type) {
    return guardStatus([&] {
      ArgsObject* object = self(as);
      if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      if (name == nullptr || *name == '\0') return errorStatus(CMPI_RC_ERR_INVALID_PARAMETER);
      CimValue v;
      // Converted before the list is touched, so a value that cannot be read leaves the arguments
      // as they were.
      CMPIrc r = fromValue(value, type, &v);
      if (r != CMPI_RC_OK) return errorStatus(r);
      object->m_args.set(name, ValueSlot(v));
      return okStatus();
    });
  }

  static CMPIData getArg(const CMPIArgs* as, const char* name, CMPIStatus* rc) {
    ArgsObject* object = self(as);
    if (object == nullptr) {
      setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullData();
    }
    const ValueSlot* slot = object->m_args.find(name);
    if (slot == nullptr) {
      setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
      return nullData();
    }
    setRc(rc, CMPI_RC_OK);
    return slot->data();
  }

  static CMPIData getArgAt(const CMPIArgs* as, CMPICount index, CMPIString** name,
                           CMPIStatus* rc) {
    return guarded<CMPIData>(rc, nullData(), [&]() -> CMPIData {
      ArgsObject* object = self(as);
      if (object == nullptr) {
        setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
      }
      // Indexes start at 0: with two arguments, 0 and 1 are valid and 2 is refused.
      if (index >= object->m_args.entries().size()) {
        setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
        return nullData();
      }
      const NamedSlots::Entry& e = object->m_args.entries()[index];
      // The name is a new string in the current request's arena; the caller need not release it.
      if (name != nullptr) *name = StringObject::make(e.first, Ownership::Request);
      setRc(rc, CMPI_RC_OK);
      return e.second.data();
    });
  }

  static CMPICount getArgCount(const CMPIArgs* as, CMPIStatus* rc) {
    ArgsObject* object = self(as);
    setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return object != nullptr ? static_cast<CMPICount>(object->m_args.entries().size()) : 0;
  }

  static const CMPIArgsFT table;
};

// Filled by position, so the order must stay that of the members of CMPIArgsFT.
const CMPIArgsFT ArgsFunctions::table = {
    CMPICurrentVersion,   ArgsFunctions::release,  ArgsFunctions::clone,
    ArgsFunctions::addArg, ArgsFunctions::getArg,  ArgsFunctions::getArgAt,
    ArgsFunctions::getArgCount,
};

ArgsObject::ArgsObject() {
  // The cast matters: objectOf() turns the void pointer back into an ObjectBase*, so exactly that
  // type must go in.
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &ArgsFunctions::table;
}

CMPIArgs* ArgsObject::make(const std::vector<Arg>& args, Ownership how) {
  std::unique_ptr<ArgsObject> object(new ArgsObject());
  for (const Arg& a : args) object->m_args.set(a.first, ValueSlot(a.second));
  return &place(std::move(object), how)->m_cmpi;
}

const ArgsObject* ArgsObject::from(const CMPIArgs* as) {
  // The table's address identifies the broker's own argument lists. It is checked before hdl is
  // used, since another implementation's hdl need not be an ObjectBase.
  if (as == nullptr || as->ft != &ArgsFunctions::table) return nullptr;
  return static_cast<const ArgsObject*>(objectOf(as->hdl));
}

std::vector<ArgsObject::Arg> ArgsObject::model() const {
  std::vector<Arg> args;
  for (const NamedSlots::Entry& e : m_args.entries()) args.emplace_back(e.first, e.second.value());
  return args;
}

}  // namespace Host
}  // namespace ZARN
