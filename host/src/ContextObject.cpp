/*
 * Presents a set of named slots to providers as a CMPIContext. Each object embeds the C structure,
 * whose handle leads back to the object and whose function table doubles as its type mark. Every
 * call first resolves the structure through self() and answers CMPI_RC_ERR_INVALID_HANDLE if that
 * fails. Values enter through addEntry(), which converts them to CimValue before storing, and
 * leave as the CMPIData of their slot.
 */
#include "ContextObject.h"

#include "CmpiValues.h"
#include "StringObject.h"

namespace ZARN {
namespace Host {

namespace {

CMPIData nullData() { return CMPIData{CMPI_null, CMPI_nullValue, {}}; }

}  // namespace

struct ContextFunctions {
  // The const is cast away because addEntry() receives a const context by its table signature and
  // yet has to change the entries.
  static ContextObject* self(const CMPIContext* ctx) {
    return const_cast<ContextObject*>(ContextObject::from(ctx));
  }

  static CMPIStatus release(CMPIContext* ctx) {
    if (self(ctx) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    return releaseObject(objectOf(ctx->hdl));
  }

  static CMPIContext* clone(const CMPIContext* ctx, CMPIStatus* rc) {
    return guarded<CMPIContext*>(rc, nullptr, [&]() -> CMPIContext* {
      ContextObject* object = self(ctx);
      setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
      // The clone copies the entry list and is owned by the caller, so it needs its own release.
      return object != nullptr ? ContextObject::make(object->m_entries, Ownership::Caller)
                               : nullptr;
    });
  }

  static CMPIData getEntry(const CMPIContext* ctx, const char* name, CMPIStatus* rc) {
    ContextObject* object = self(ctx);
    if (object == nullptr) {
      setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullData();
    }
    const ValueSlot* slot = object->m_entries.find(name);
    // A missing name is told apart from a stored null by the status: the data is null in both
    // cases, but only the missing one gives CMPI_RC_ERR_NO_SUCH_PROPERTY.
    if (slot == nullptr) {
      setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
      return nullData();
    }
    setRc(rc, CMPI_RC_OK);
    return slot->data();
  }

  static CMPIData getEntryAt(const CMPIContext* ctx, CMPICount index, CMPIString** name,
                             CMPIStatus* rc) {
    return guarded<CMPIData>(rc, nullData(), [&]() -> CMPIData {
      ContextObject* object = self(ctx);
      if (object == nullptr) {
        setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
        return nullData();
      }
      // Indexes start at zero, so with two entries index 2 is already out of range. The check must
      // precede the subscript, and on failure *name is left untouched.
      if (index >= object->m_entries.entries().size()) {
        setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
        return nullData();
      }
      const NamedSlots::Entry& e = object->m_entries.entries()[index];
      // The name string is made with request ownership, unlike a clone, which belongs to the
      // caller.
      if (name != nullptr) *name = StringObject::make(e.first, Ownership::Request);
      setRc(rc, CMPI_RC_OK);
      return e.second.data();
    });
  }

  static CMPICount getEntryCount(const CMPIContext* ctx, CMPIStatus* rc) {
    ContextObject* object = self(ctx);
    setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return object != nullptr ? static_cast<CMPICount>(object->m_entries.entries().size()) : 0;
  }

  static CMPIStatus addEntry(const CMPIContext* ctx, const char* name, const CMPIValue* value,
                             const CMPIType type) {
    return guardStatus([&] {
      ContextObject* object = self(ctx);
      if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      // The null test comes first because the second test reads the first character.
      if (name == nullptr || *name == '\0') return errorStatus(CMPI_RC_ERR_INVALID_PARAMETER);
      CimValue v;
      CMPIrc r = fromValue(value, type, &v);
      // Conversion finishes before the entries are touched, so a rejected value leaves an existing
      // entry of that name as it was.
      if (r != CMPI_RC_OK) return errorStatus(r);
      object->m_entries.set(name, ValueSlot(v));
      return okStatus();
    });
  }

  static const CMPIContextFT table;
};

// The initializers are positional and must follow the member order of CMPIContextFT.
const CMPIContextFT ContextFunctions::table = {
    CMPICurrentVersion,           ContextFunctions::release,     ContextFunctions::clone,
    ContextFunctions::getEntry,   ContextFunctions::getEntryAt,  ContextFunctions::getEntryCount,
    ContextFunctions::addEntry,
};

ContextObject::ContextObject() {
  // The handle stores the base pointer because objectOf() returns an ObjectBase*; the conversion
  // both ways has to go through the same type.
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &ContextFunctions::table;
}

CMPIContext* ContextObject::make(const NamedSlots& entries, Ownership how) {
  // The unique_ptr frees the object if copying the entries throws before place() takes it over.
  std::unique_ptr<ContextObject> object(new ContextObject());
  object->m_entries = entries;
  // The returned pointer addresses a member of the object, so it is valid only as long as the
  // object lives.
  return &place(std::move(object), how)->m_cmpi;
}

const ContextObject* ContextObject::from(const CMPIContext* ctx) {
  // Comparing the table address proves that the structure was set up by this class, which makes
  // the downcast below valid.
  if (ctx == nullptr || ctx->ft != &ContextFunctions::table) return nullptr;
  return static_cast<const ContextObject*>(objectOf(ctx->hdl));
}

}  // namespace Host
}  // namespace ZARN
