/*
 * Implements a tagged value: a type code, a null flag and one payload that the type selects. The
 * factories set all three together, and the accessors check them before reading, so asking for the
 * wrong kind yields zero, false or an empty object instead of stale data. Paths, instances and
 * array elements sit behind shared pointers to const, so they cannot be altered through a value.
 * Text output and equality both branch on the same type groups, so a new type has to be added in
 * each place.
 */
#include "zarn/host/CimValue.h"

#include <ostream>
#include <sstream>

#include "zarn/host/CimInstance.h"
#include "zarn/host/CimObjectPath.h"

namespace ZARN {
namespace Host {

namespace {

// Shared empty results for the accessors that return references. They need static lifetime because
// a reference to a local would dangle.
const std::string kEmptyText;
const CimObjectPath kEmptyPath;
const CimInstance kEmptyInstance;
const std::vector<CimValue> kNoElements;

bool isUnsignedType(CMPIType t) {
  // char16 belongs to this group because its factory stores it in the same m_scalar.u member as
  // the unsigned integers.
  return t == CMPI_uint8 || t == CMPI_uint16 || t == CMPI_uint32 || t == CMPI_uint64 ||
         t == CMPI_char16;
}

bool isSignedType(CMPIType t) {
  return t == CMPI_sint8 || t == CMPI_sint16 || t == CMPI_sint32 || t == CMPI_sint64;
}

bool isRealType(CMPIType t) { return t == CMPI_real32 || t == CMPI_real64; }

const char* typeName(CMPIType t) {
  // Dropping the array bit gives an array the name of its element type; toString() adds the
  // brackets.
  switch (t & ~CMPI_ARRAY) {
    case CMPI_null: return "null";
    case CMPI_boolean: return "boolean";
    case CMPI_char16: return "char16";
    case CMPI_real32: return "real32";
    case CMPI_real64: return "real64";
    case CMPI_uint8: return "uint8";
    case CMPI_uint16: return "uint16";
    case CMPI_uint32: return "uint32";
    case CMPI_uint64: return "uint64";
    case CMPI_sint8: return "sint8";
    case CMPI_sint16: return "sint16";
    case CMPI_sint32: return "sint32";
    case CMPI_sint64: return "sint64";
    case CMPI_instance: return "instance";
    case CMPI_ref: return "ref";
    case CMPI_args: return "args";
    case CMPI_string: return "string";
    case CMPI_chars: return "chars";
    case CMPI_dateTime: return "datetime";
    default: return "type";
  }
}

}  // namespace

// A null still carries its type, so a null uint8 and a null string are different values.
CimValue CimValue::null(CMPIType type) {
  CimValue v;
  v.m_type = type;
  return v;
}

// Generates one factory per scalar type. MEMBER must match the group tests above: u for unsigned
// types and char16, s for signed, r for reals and b for boolean. Narrow numbers widen into that
// member, and the type code remembers their width.
#define ZARN_HOST_SCALAR(NAME, CTYPE, CODE, MEMBER) \
  CimValue CimValue::NAME(CTYPE x) {                 \
    CimValue v;                                      \
    v.m_type = CODE;                                 \
    v.m_null = false;                                \
    v.m_scalar.MEMBER = x;                           \
    return v;                                        \
  }
ZARN_HOST_SCALAR(boolean, bool, CMPI_boolean, b)
ZARN_HOST_SCALAR(char16, CMPIChar16, CMPI_char16, u)
ZARN_HOST_SCALAR(uint8, CMPIUint8, CMPI_uint8, u)
ZARN_HOST_SCALAR(uint16, CMPIUint16, CMPI_uint16, u)
ZARN_HOST_SCALAR(uint32, CMPIUint32, CMPI_uint32, u)
ZARN_HOST_SCALAR(uint64, CMPIUint64, CMPI_uint64, u)
ZARN_HOST_SCALAR(sint8, CMPISint8, CMPI_sint8, s)
ZARN_HOST_SCALAR(sint16, CMPISint16, CMPI_sint16, s)
ZARN_HOST_SCALAR(sint32, CMPISint32, CMPI_sint32, s)
ZARN_HOST_SCALAR(sint64, CMPISint64, CMPI_sint64, s)
ZARN_HOST_SCALAR(real32, CMPIReal32, CMPI_real32, r)
ZARN_HOST_SCALAR(real64, CMPIReal64, CMPI_real64, r)
#undef ZARN_HOST_SCALAR

CimValue CimValue::string(std::string x) {
  CimValue v;
  v.m_type = CMPI_string;
  v.m_null = false;
  v.m_text = std::move(x);
  return v;
}

CimValue CimValue::dateTime(const CimDateTime& x) {
  CimValue v;
  v.m_type = CMPI_dateTime;
  v.m_null = false;
  v.m_dateTime = x;
  return v;
}

CimValue CimValue::reference(const CimObjectPath& x) {
  CimValue v;
  v.m_type = CMPI_ref;
  v.m_null = false;
  // The path is copied once here. The pointer also breaks a cycle of types, since a path's keys
  // are themselves CimValues.
  v.m_path = std::make_shared<const CimObjectPath>(x);
  return v;
}

CimValue CimValue::instance(const CimInstance& x) {
  CimValue v;
  v.m_type = CMPI_instance;
  v.m_null = false;
  v.m_instance = std::make_shared<const CimInstance>(x);
  return v;
}

CimValue CimValue::array(CMPIType elementType, std::vector<CimValue> elements) {
  // Callers may pass either the element type or the array type; both end up as the array type
  // below.
  elementType = static_cast<CMPIType>(elementType & ~CMPI_ARRAY);
  for (CimValue& e : elements) {
    // A mismatched element becomes a null of the element type instead of being dropped, so length
    // and positions hold: uint8 1 and string "a" stored as uint8 give 1 and NULL.
    if (e.m_type != elementType) e = null(elementType);
  }
  CimValue v;
  v.m_type = static_cast<CMPIType>(elementType | CMPI_ARRAY);
  v.m_null = false;
  v.m_elements = std::make_shared<const std::vector<CimValue>>(std::move(elements));
  return v;
}

bool CimValue::asBool() const { return !m_null && m_type == CMPI_boolean && m_scalar.b; }

// No conversion between groups takes place: a sint32 5 read here gives 0, not 5.
std::uint64_t CimValue::asUnsigned() const {
  return !m_null && isUnsignedType(m_type) ? m_scalar.u : 0;
}

std::int64_t CimValue::asSigned() const {
  return !m_null && isSignedType(m_type) ? m_scalar.s : 0;
}

double CimValue::asReal() const { return !m_null && isRealType(m_type) ? m_scalar.r : 0.0; }

// The reference points into this value, so it must not be kept after the value is changed or
// destroyed.
const std::string& CimValue::asString() const {
  return !m_null && m_type == CMPI_string ? m_text : kEmptyText;
}

CimDateTime CimValue::asDateTime() const {
  return !m_null && m_type == CMPI_dateTime ? m_dateTime : CimDateTime();
}

// The pointer is set only by reference(), so testing it covers both the wrong type and null.
const CimObjectPath& CimValue::asReference() const { return m_path ? *m_path : kEmptyPath; }

const CimInstance& CimValue::asInstance() const {
  return m_instance ? *m_instance : kEmptyInstance;
}

const std::vector<CimValue>& CimValue::elements() const {
  return m_elements ? *m_elements : kNoElements;
}

std::string CimValue::toString() const {
  std::ostringstream out;
  // Every value is prefixed with its type, including those inside an array: uint8[] {uint8 1,
  // uint8 2}.
  out << typeName(m_type) << (isArray() ? "[]" : "") << ' ';
  if (m_null) {
    out << "NULL";
  } else if (isArray()) {
    out << '{';
    const char* sep = "";
    for (const CimValue& e : elements()) {
      out << sep << e.toString();
      sep = ", ";
    }
    out << '}';
  } else if (m_type == CMPI_boolean) {
    out << (m_scalar.b ? "true" : "false");
  } else if (isUnsignedType(m_type)) {
    out << m_scalar.u;
  } else if (isSignedType(m_type)) {
    out << m_scalar.s;
  } else if (isRealType(m_type)) {
    out << m_scalar.r;
  } else if (m_type == CMPI_string) {
    out << '"' << m_text << '"';
  } else if (m_type == CMPI_dateTime) {
    out << m_dateTime.toString();
  } else if (m_type == CMPI_ref) {
    out << asReference().toString();
  } else if (m_type == CMPI_instance) {
    out << "instance of " << asInstance().className();
  }
  return out.str();
}

bool CimValue::operator==(const CimValue& other) const {
  // Types must match exactly, so uint8 1 and uint16 1 are unequal.
  if (m_type != other.m_type || m_null != other.m_null) return false;
  // Two nulls of one type are equal whatever their payload members hold.
  if (m_null) return true;
  // Arrays are compared before the scalar tests, element by element and in order.
  if (isArray()) return elements() == other.elements();
  if (m_type == CMPI_boolean) return m_scalar.b == other.m_scalar.b;
  if (isUnsignedType(m_type)) return m_scalar.u == other.m_scalar.u;
  if (isSignedType(m_type)) return m_scalar.s == other.m_scalar.s;
  // Reals compare exactly, without a tolerance, and a NaN is unequal even to itself.
  if (isRealType(m_type)) return m_scalar.r == other.m_scalar.r;
  if (m_type == CMPI_string) return m_text == other.m_text;
  if (m_type == CMPI_dateTime) return m_dateTime == other.m_dateTime;
  if (m_type == CMPI_ref) return asReference() == other.asReference();
  if (m_type == CMPI_instance) return asInstance() == other.asInstance();
  return true;
}

std::ostream& operator<<(std::ostream& out, const CimValue& value) {
  return out << value.toString();
}

}  // namespace Host
}  // namespace ZARN
