/*
 * Translates values between the host's CimValue and the C structures that providers exchange.
 * toData() copies scalars into the union and wraps strings, dates, paths, instances and arrays in
 * new objects with the requested ownership. fromValue() goes the other way: it resolves each
 * object pointer to its broker object and copies the content out. fromData() deals with the null
 * state first and passes the rest to fromValue(). In both reading functions *out is assigned only
 * when the result is CMPI_RC_OK.
 */
#include "CmpiValues.h"

#include "ArrayObject.h"
#include "DateTimeObject.h"
#include "InstanceObject.h"
#include "ObjectPathObject.h"
#include "StringObject.h"
#include "zarn/host/CimInstance.h"
#include "zarn/host/CimObjectPath.h"

namespace ZARN {
namespace Host {

namespace {

// Recovers the broker object behind a freshly made CMPI structure through its handle, which lets
// toData() report any kind of part as one base pointer.
template <class T>
ObjectBase* partOf(T* cmpiObject) {
  return objectOf(cmpiObject->hdl);
}

}  // namespace

CMPIData toData(const CimValue& value, Ownership how, ObjectBase** made) {
  CMPIData d{value.type(), CMPI_goodValue, {}};
  // Cleared before the early return for nulls, so the caller never reads a leftover pointer.
  if (made != nullptr) *made = nullptr;
  if (value.isNull()) {
    // The type stays in place, so a null uint8 is still reported as uint8.
    d.state = CMPI_nullValue;
    return d;
  }
  ObjectBase* part = nullptr;
  // Arrays are handled before the switch because their type code has the array bit set and would
  // match none of its cases.
  if (value.isArray()) {
    d.value.array = ArrayObject::make(value, how);
    part = partOf(d.value.array);
  } else {
    switch (value.type()) {
      case CMPI_boolean: d.value.boolean = value.asBool() ? 1 : 0; break;
      // The narrowing casts lose nothing for values built by the typed factories, which accepted
      // the same width.
      case CMPI_char16: d.value.char16 = static_cast<CMPIChar16>(value.asUnsigned()); break;
      case CMPI_uint8: d.value.uint8 = static_cast<CMPIUint8>(value.asUnsigned()); break;
      case CMPI_uint16: d.value.uint16 = static_cast<CMPIUint16>(value.asUnsigned()); break;
      case CMPI_uint32: d.value.uint32 = static_cast<CMPIUint32>(value.asUnsigned()); break;
      case CMPI_uint64: d.value.uint64 = value.asUnsigned(); break;
      case CMPI_sint8: d.value.sint8 = static_cast<CMPISint8>(value.asSigned()); break;
      case CMPI_sint16: d.value.sint16 = static_cast<CMPISint16>(value.asSigned()); break;
      case CMPI_sint32: d.value.sint32 = static_cast<CMPISint32>(value.asSigned()); break;
      case CMPI_sint64: d.value.sint64 = value.asSigned(); break;
      case CMPI_real32: d.value.real32 = static_cast<CMPIReal32>(value.asReal()); break;
      case CMPI_real64: d.value.real64 = value.asReal(); break;
      case CMPI_string:
        d.value.string = StringObject::make(value.asString(), how);
        part = partOf(d.value.string);
        break;
      case CMPI_dateTime:
        d.value.dateTime = DateTimeObject::make(value.asDateTime(), how);
        part = partOf(d.value.dateTime);
        break;
      case CMPI_ref:
        d.value.ref = ObjectPathObject::make(value.asReference(), how);
        part = partOf(d.value.ref);
        break;
      case CMPI_instance:
        d.value.inst = InstanceObject::make(value.asInstance(), how);
        part = partOf(d.value.inst);
        break;
      default:
        // A type with no union form here is reported as null while keeping its type code, so the
        // receiver doesn't read an unset member.
        d.state = CMPI_nullValue;
        break;
    }
  }
  if (made != nullptr) *made = part;
  return d;
}

CMPIrc fromValue(const CMPIValue* value, CMPIType type, CimValue* out) {
  // These types come before everything else because a CMPI_chars pointer addresses characters, not
  // a CMPIValue, and must not be read as the union.
  if (type == CMPI_chars || type == CMPI_charsptr) {
    // For CMPI_chars the value pointer is the C string itself, as providers
    // pass it (CMSetProperty(inst, "Name", "text", CMPI_chars)); for
    // CMPI_charsptr it points to a CMPIValuePtr holding the C string.
    const char* text = value == nullptr ? nullptr
                       : type == CMPI_chars ? reinterpret_cast<const char*>(value)
                                            : static_cast<const char*>(value->dataPtr.ptr);
    *out = text != nullptr ? CimValue::string(text) : CimValue::null(CMPI_string);
    return CMPI_RC_OK;
  }
  if (type == CMPI_null) {
    *out = CimValue();
    return CMPI_RC_OK;
  }
  if ((type & CMPI_ARRAY) != 0) {
    const CMPIType elementType = static_cast<CMPIType>(type & ~CMPI_ARRAY);
    // Character arrays have no CimValue form of their own, so a null one becomes a null string
    // array, just as single C strings become strings.
    if (value == nullptr || value->array == nullptr) {
      *out = CimValue::null(static_cast<CMPIType>(
          (elementType == CMPI_chars ? static_cast<CMPIType>(CMPI_string) : elementType) |
          CMPI_ARRAY));
      return CMPI_RC_OK;
    }
    // The whole stored array value is taken over, so the element type of the result comes from the
    // array object and not from the type argument.
    const ArrayObject* array = ArrayObject::from(value->array);
    if (array == nullptr) return CMPI_RC_ERR_INVALID_HANDLE;
    *out = array->model();
    return CMPI_RC_OK;
  }
  // Settles null pointers for the plain scalars, so the next switch can dereference value freely.
  // The object types test their own pointers there, and an unsupported type falls through to the
  // error even when value is null.
  switch (type) {
    case CMPI_boolean:
    case CMPI_char16:
    case CMPI_uint8:
    case CMPI_uint16:
    case CMPI_uint32:
    case CMPI_uint64:
    case CMPI_sint8:
    case CMPI_sint16:
    case CMPI_sint32:
    case CMPI_sint64:
    case CMPI_real32:
    case CMPI_real64:
      if (value == nullptr) {
        *out = CimValue::null(type);
        return CMPI_RC_OK;
      }
      break;
    default:
      break;
  }
  switch (type) {
    // Any nonzero byte counts as true, so 5 is read as true and toData() would hand it back as 1.
    case CMPI_boolean: *out = CimValue::boolean(value->boolean != 0); return CMPI_RC_OK;
    case CMPI_char16: *out = CimValue::char16(value->char16); return CMPI_RC_OK;
    case CMPI_uint8: *out = CimValue::uint8(value->uint8); return CMPI_RC_OK;
    case CMPI_uint16: *out = CimValue::uint16(value->uint16); return CMPI_RC_OK;
    case CMPI_uint32: *out = CimValue::uint32(value->uint32); return CMPI_RC_OK;
    case CMPI_uint64: *out = CimValue::uint64(value->uint64); return CMPI_RC_OK;
    case CMPI_sint8: *out = CimValue::sint8(value->sint8); return CMPI_RC_OK;
    case CMPI_sint16: *out = CimValue::sint16(value->sint16); return CMPI_RC_OK;
    case CMPI_sint32: *out = CimValue::sint32(value->sint32); return CMPI_RC_OK;
    case CMPI_sint64: *out = CimValue::sint64(value->sint64); return CMPI_RC_OK;
    case CMPI_real32: *out = CimValue::real32(value->real32); return CMPI_RC_OK;
    case CMPI_real64: *out = CimValue::real64(value->real64); return CMPI_RC_OK;
    case CMPI_string: {
      if (value == nullptr || value->string == nullptr) {
        *out = CimValue::null(CMPI_string);
        return CMPI_RC_OK;
      }
      // A string object can exist without characters. That case becomes a null string, not an
      // empty one, so the difference survives the conversion.
      const StringObject* s = StringObject::from(value->string);
      if (s == nullptr) return CMPI_RC_ERR_INVALID_HANDLE;
      *out = s->hasChars() ? CimValue::string(s->text()) : CimValue::null(CMPI_string);
      return CMPI_RC_OK;
    }
    case CMPI_dateTime: {
      if (value == nullptr || value->dateTime == nullptr) {
        *out = CimValue::null(CMPI_dateTime);
        return CMPI_RC_OK;
      }
      const DateTimeObject* dt = DateTimeObject::from(value->dateTime);
      if (dt == nullptr) return CMPI_RC_ERR_INVALID_HANDLE;
      *out = CimValue::dateTime(dt->value());
      return CMPI_RC_OK;
    }
    case CMPI_ref: {
      if (value == nullptr || value->ref == nullptr) {
        *out = CimValue::null(CMPI_ref);
        return CMPI_RC_OK;
      }
      // The model is copied into the result, so the value stays usable after the provider's object
      // is released.
      const ObjectPathObject* op = ObjectPathObject::from(value->ref);
      if (op == nullptr) return CMPI_RC_ERR_INVALID_HANDLE;
      *out = CimValue::reference(op->model());
      return CMPI_RC_OK;
    }
    case CMPI_instance: {
      if (value == nullptr || value->inst == nullptr) {
        *out = CimValue::null(CMPI_instance);
        return CMPI_RC_OK;
      }
      const InstanceObject* inst = InstanceObject::from(value->inst);
      if (inst == nullptr) return CMPI_RC_ERR_INVALID_HANDLE;
      *out = CimValue::instance(inst->model());
      return CMPI_RC_OK;
    }
    default:
      return CMPI_RC_ERR_INVALID_DATA_TYPE;
  }
}

CMPIrc fromData(const CMPIData& data, CimValue* out) {
  // The state is tested as a bit because other flags may be set alongside it. The union is not
  // read in this case.
  if ((data.state & CMPI_nullValue) != 0) {
    CMPIType type = data.type;
    if ((type & ~CMPI_ARRAY) == CMPI_chars) {
      // Keeps the array bit while changing the element type: a null chars array becomes a null
      // string array.
      type = static_cast<CMPIType>((type & CMPI_ARRAY) | CMPI_string);
    }
    *out = CimValue::null(type);
    return CMPI_RC_OK;
  }
  return fromValue(&data.value, data.type, out);
}

}  // namespace Host
}  // namespace ZARN
