/*
 * Implements broker strings as a CMPIString embedded in the object that holds the text. The two
 * factories build the object, place it under the requested ownership and give out the embedded
 * structure, from which the table's functions find their way back through from(). A string with
 * null characters is a valid object, distinct from an empty one.
 */
#include "StringObject.h"

namespace ZARN {
namespace Host {

struct StringFunctions {
  static CMPIStatus release(CMPIString* s) {
    if (StringObject::from(s) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    return releaseObject(objectOf(s->hdl));
  }

  static CMPIString* clone(const CMPIString* s, CMPIStatus* rc) {
    return guarded<CMPIString*>(rc, nullptr, [&]() -> CMPIString* {
      const StringObject* self = StringObject::from(s);
      if (self == nullptr) {
        setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
        return nullptr;
      }
      setRc(rc, CMPI_RC_OK);
      // The flag has to be carried over, since m_text is empty in both cases and could not tell
      // null characters from an empty string.
      return self->m_nullChars ? StringObject::makeNullChars(Ownership::Caller)
                               : StringObject::make(self->m_text, Ownership::Caller);
    });
  }

  static const char* getCharPtr(const CMPIString* s, CMPIStatus* rc) {
    const StringObject* self = StringObject::from(s);
    if (self == nullptr) {
      setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullptr;
    }
    setRc(rc, CMPI_RC_OK);
    // Null comes with an OK status here, so the status alone does not tell callers that there are
    // characters. A non-null pointer aims into m_text and is valid no longer than this object.
    return self->m_nullChars ? nullptr : self->m_text.c_str();
  }

  static const CMPIStringFT table;
};

const CMPIStringFT StringFunctions::table = {
    CMPICurrentVersion,
    StringFunctions::release,
    StringFunctions::clone,
    StringFunctions::getCharPtr,
};

StringObject::StringObject() {
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &StringFunctions::table;
}

CMPIString* StringObject::make(std::string text, Ownership how) {
  std::unique_ptr<StringObject> object(new StringObject());
  object->m_text = std::move(text);
  return &place(std::move(object), how)->m_cmpi;
}

CMPIString* StringObject::makeNullChars(Ownership how) {
  std::unique_ptr<StringObject> object(new StringObject());
  object->m_nullChars = true;
  return &place(std::move(object), how)->m_cmpi;
}

const StringObject* StringObject::from(const CMPIString* s) {
  if (s == nullptr || s->ft != &StringFunctions::table) return nullptr;
  return static_cast<const StringObject*>(objectOf(s->hdl));
}

std::string textOf(const CMPIString* s) {
  const StringObject* object = StringObject::from(s);
  // Null characters and an unrecognised string give empty text too; use hasChars() to tell the
  // former apart.
  return object != nullptr ? object->text() : std::string();
}

}  // namespace Host
}  // namespace ZARN
