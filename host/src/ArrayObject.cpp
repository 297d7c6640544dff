/*
 * Implements the CMPIArray function table over a vector of value slots that share one element
 * type. The size is settled when make() builds the array, either as a count of typed nulls or from
 * the elements of an array value; afterwards setElementAt() only replaces slots. The type is
 * stored without the array bit and with C text counted as string, and incoming types are
 * normalised the same way before they are compared. model() turns the slots back into a broker
 * value, which clone() also uses.
 */
#include "ArrayObject.h"

#include "CmpiValues.h"

namespace ZARN {
namespace Host {

namespace {

CMPIData nullData() { return CMPIData{CMPI_null, CMPI_nullValue, {}}; }

// Strings given as C text are kept as strings.
CMPIType elementTypeOf(CMPIType type) {
  // Clears the array bit first, so CMPI_chars | CMPI_ARRAY becomes CMPI_chars and then
  // CMPI_string, while a numeric array type becomes just its element type.
  type = static_cast<CMPIType>(type & ~CMPI_ARRAY);
  return type == CMPI_chars ? static_cast<CMPIType>(CMPI_string) : type;
}

}  // namespace

struct ArrayFunctions {
  static ArrayObject* self(const CMPIArray* ar) {
    return const_cast<ArrayObject*>(ArrayObject::from(ar));
  }

  static CMPIStatus release(CMPIArray* ar) {
    if (self(ar) == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
    return releaseObject(objectOf(ar->hdl));
  }

  static CMPIArray* clone(const CMPIArray* ar, CMPIStatus* rc) {
    return guarded<CMPIArray*>(rc, nullptr, [&]() -> CMPIArray* {
      ArrayObject* object = self(ar);
      setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
      // Built from the model and owned by the caller, so later changes to either array's slots do
      // not show in the other.
      return object != nullptr ? ArrayObject::make(object->model(), Ownership::Caller) : nullptr;
    });
  }

  static CMPICount getSize(const CMPIArray* ar, CMPIStatus* rc) {
    ArrayObject* object = self(ar);
    setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return object != nullptr ? static_cast<CMPICount>(object->m_elements.size()) : 0;
  }

  static CMPIType getSimpleType(const CMPIArray* ar, CMPIStatus* rc) {
    ArrayObject* object = self(ar);
    setRc(rc, object != nullptr ? CMPI_RC_OK : CMPI_RC_ERR_INVALID_HANDLE);
    return object != nullptr ? object->m_elementType : static_cast<CMPIType>(CMPI_null);
  }

  static CMPIData getElementAt(const CMPIArray* ar, CMPICount index, CMPIStatus* rc) {
    ArrayObject* object = self(ar);
    if (object == nullptr) {
      setRc(rc, CMPI_RC_ERR_INVALID_HANDLE);
      return nullData();
    }
    // Valid indexes run from 0 to size - 1; an array of size 0 refuses every index.
    if (index >= object->m_elements.size()) {
      setRc(rc, CMPI_RC_ERR_NO_SUCH_PROPERTY);
      return nullData();
    }
    setRc(rc, CMPI_RC_OK);
    return object->m_elements[index].data();
  }

  static CMPIStatus setElementAt(CMPIArray* ar, CMPICount index, const CMPIValue* value,
                                 CMPIType type) {
    return guardStatus([&] {
      ArrayObject* object = self(ar);
      if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
      if (index >= object->m_elements.size()) return errorStatus(CMPI_RC_ERR_NO_SUCH_PROPERTY);
      // Null is accepted whatever the element type and value is not read. The slot gets a null of
      // the array's own type, so the array stays uniform.
      if (type == CMPI_null) {
        object->m_elements[index] = ValueSlot(CimValue::null(object->m_elementType));
        return okStatus();
      }
      // The second test is needed because elementTypeOf() drops the array bit: without it, a
      // string array would pass as an element of a string array. CMPI_chars is accepted there, as
      // it maps to CMPI_string.
      if (elementTypeOf(type) != object->m_elementType || (type & CMPI_ARRAY) != 0) {
        return errorStatus(CMPI_RC_ERR_TYPE_MISMATCH);
      }
      CimValue v;
      // The real type is passed, not the normalised one, because C text and a CMPIString are held
      // differently in a CMPIValue.
      CMPIrc r = fromValue(value, type, &v);
      if (r != CMPI_RC_OK) return errorStatus(r);
      object->m_elements[index] = ValueSlot(v);
      return okStatus();
    });
  }

  static const CMPIArrayFT table;
};

// Entries are matched to CMPIArrayFT by position, so they must keep its order.
const CMPIArrayFT ArrayFunctions::table = {
    CMPICurrentVersion,          ArrayFunctions::release,      ArrayFunctions::clone,
    ArrayFunctions::getSize,     ArrayFunctions::getSimpleType, ArrayFunctions::getElementAt,
    ArrayFunctions::setElementAt,
};

ArrayObject::ArrayObject() {
  // Stored as ObjectBase*, the type objectOf() casts back to.
  m_cmpi.hdl = static_cast<ObjectBase*>(this);
  m_cmpi.ft = &ArrayFunctions::table;
}

CMPIArray* ArrayObject::make(CMPICount size, CMPIType elementType, Ownership how) {
  std::unique_ptr<ArrayObject> object(new ArrayObject());
  object->m_elementType = elementTypeOf(elementType);
  object->m_elements.reserve(size);
  for (CMPICount i = 0; i < size; ++i) {
    // Each slot starts as a null that already carries the element type.
    object->m_elements.emplace_back(CimValue::null(object->m_elementType));
  }
  return &place(std::move(object), how)->m_cmpi;
}

CMPIArray* ArrayObject::make(const CimValue& array, Ownership how) {
  std::unique_ptr<ArrayObject> object(new ArrayObject());
  object->m_elementType = elementTypeOf(array.type());
  for (const CimValue& e : array.elements()) object->m_elements.emplace_back(e);
  return &place(std::move(object), how)->m_cmpi;
}

const ArrayObject* ArrayObject::from(const CMPIArray* ar) {
  // Only arrays with this table are accepted; hdl is not interpreted for others.
  if (ar == nullptr || ar->ft != &ArrayFunctions::table) return nullptr;
  return static_cast<const ArrayObject*>(objectOf(ar->hdl));
}

CimValue ArrayObject::model() const {
  std::vector<CimValue> elements;
  elements.reserve(m_elements.size());
  for (const ValueSlot& e : m_elements) elements.push_back(e.value());
  return CimValue::array(m_elementType, std::move(elements));
}

}  // namespace Host
}  // namespace ZARN
