#include "CMPI_Convert.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <vector>

#include "cimple/Array.h"
#include "cimple/Datetime.h"
#include "cimple/Property.h"
#include "cimple/Ref.h"
#include "cimple/String.h"
#include "cimple/Value_Types.h"

namespace cimple {
namespace cmpi {

namespace {

// Reference members are all read and written through this one type, whatever class they refer to,
// so the code relies on Ref having the same layout for each class.
typedef Ref<Instance> Any_Ref;

// The outcomes are kept apart because set_property treats them differently: null clears the
// member, wrong_type yields a message naming both types, and bad_value reports the detail that was
// found, if any.
enum class Got { value, null, wrong_type, bad_value };

// Gives the type of one element, without the array bit; cmpi_type adds that bit for array
// properties. Array conversion needs the bare element type as well.
CMPIType scalar_cmpi_type(uint16 type) {
  switch (type) {
    case BOOLEAN: return CMPI_boolean;
    case UINT8: return CMPI_uint8;
    case SINT8: return CMPI_sint8;
    case UINT16: return CMPI_uint16;
    case SINT16: return CMPI_sint16;
    case UINT32: return CMPI_uint32;
    case SINT32: return CMPI_sint32;
    case UINT64: return CMPI_uint64;
    case SINT64: return CMPI_sint64;
    case REAL32: return CMPI_real32;
    case REAL64: return CMPI_real64;
    case CHAR16: return CMPI_char16;
    case STRING: return CMPI_string;
    case DATETIME: return CMPI_dateTime;
    default: return CMPI_null;
  }
}

// Used for messages only. The array bit is masked off for the lookup and shown as a suffix, so
// CMPI_uint8 with CMPI_ARRAY reads "uint8[]"; a code not listed is printed as its number.
std::string cmpi_type_name(CMPIType t) {
  std::string base;
  switch (t & ~CMPI_ARRAY) {
    case CMPI_null: base = "null"; break;
    case CMPI_boolean: base = "boolean"; break;
    case CMPI_char16: base = "char16"; break;
    case CMPI_real32: base = "real32"; break;
    case CMPI_real64: base = "real64"; break;
    case CMPI_uint8: base = "uint8"; break;
    case CMPI_uint16: base = "uint16"; break;
    case CMPI_uint32: base = "uint32"; break;
    case CMPI_uint64: base = "uint64"; break;
    case CMPI_sint8: base = "sint8"; break;
    case CMPI_sint16: base = "sint16"; break;
    case CMPI_sint32: base = "sint32"; break;
    case CMPI_sint64: base = "sint64"; break;
    case CMPI_instance: base = "instance"; break;
    case CMPI_ref: base = "reference"; break;
    case CMPI_string: base = "string"; break;
    // Both string codes get the same name, since the difference concerns only how the broker
    // passes the characters.
    case CMPI_chars: base = "string"; break;
    case CMPI_dateTime: base = "datetime"; break;
    default: base = "type " + std::to_string(t & ~CMPI_ARRAY); break;
  }
  return (t & CMPI_ARRAY) ? base + "[]" : base;
}

// ---- reading CMPI values ------------------------------------------------

#define CIMPLE_GET_NUMBER(T, CODE, FIELD)                      \
  Got get(const CMPIValue& v, CMPIType t, T& x) {             \
    if (t != (CODE)) return Got::wrong_type;                  \
    x = static_cast<T>(v.FIELD);                               \
    return Got::value;                                         \
  }
// These overloads demand the exact type code: a uint8 value is refused for a uint32 member even
// though it would fit. Only keys get a more tolerant treatment, in key_number.
CIMPLE_GET_NUMBER(uint8, CMPI_uint8, uint8)
CIMPLE_GET_NUMBER(sint8, CMPI_sint8, sint8)
CIMPLE_GET_NUMBER(sint16, CMPI_sint16, sint16)
CIMPLE_GET_NUMBER(uint32, CMPI_uint32, uint32)
CIMPLE_GET_NUMBER(sint32, CMPI_sint32, sint32)
CIMPLE_GET_NUMBER(uint64, CMPI_uint64, uint64)
CIMPLE_GET_NUMBER(sint64, CMPI_sint64, sint64)
CIMPLE_GET_NUMBER(real32, CMPI_real32, real32)
CIMPLE_GET_NUMBER(real64, CMPI_real64, real64)
#undef CIMPLE_GET_NUMBER

// char16 and uint16 are one C++ type, so a uint16 member takes either.
Got get(const CMPIValue& v, CMPIType t, uint16& x) {
  if (t != CMPI_uint16 && t != CMPI_char16) return Got::wrong_type;
  // Reading this field for a char16 value too relies on both union fields being 16 bits wide at
  // the same place.
  x = v.uint16;
  return Got::value;
}

Got get(const CMPIValue& v, CMPIType t, boolean& x) {
  if (t != CMPI_boolean) return Got::wrong_type;
  x = v.boolean != 0;
  return Got::value;
}

// A string without characters counts as null, not as an error, so set_property clears the member.
// An empty string is a value.
Got get(const CMPIValue& v, CMPIType t, String& x) {
  const char* c = nullptr;
  if (t == CMPI_string) {
    c = chars(v.string);
  } else if (t == CMPI_chars) {
    c = v.chars;
  } else {
    return Got::wrong_type;
  }
  if (!c) return Got::null;
  x = c;
  return Got::value;
}

// The text form is preferred because it carries the UTC offset. The binary form is the fallback
// for a broker that offers no text or returns none.
Got get(const CMPIValue& v, CMPIType t, Datetime& x) {
  if (t != CMPI_dateTime) return Got::wrong_type;
  const CMPIDateTime* dt = v.dateTime;
  if (!dt || !dt->ft) return Got::null;
  if (dt->ft->getStringFormat) {
    const char* text = chars(dt->ft->getStringFormat(dt, nullptr));
    // Text that is present but cannot be parsed is final: the binary form is not tried after it.
    if (text) return x.set(text) ? Got::value : Got::bad_value;
  }
  // Without the text only the instant (or length) is known, in UTC.
  if (!dt->ft->getBinaryFormat || !dt->ft->isInterval) return Got::bad_value;
  CMPIStatus rc = {CMPI_RC_OK, nullptr};
  const uint64 usec = dt->ft->getBinaryFormat(dt, &rc);
  if (rc.rc != CMPI_RC_OK) return Got::bad_value;
  if (dt->ft->isInterval(dt, nullptr)) {
    // This constructor makes an interval, so it cannot serve for the point in time handled below.
    x = Datetime(usec);
  } else {
    // The whole days are passed as a day of January 1970 and set_timestamp carries them into later
    // months. For 90061000000 microseconds, usec / day is 1 and rest is 3661000000, which gives
    // day 2, 01:01:01.
    const uint64 day = 86400ull * 1000000ull;
    const uint64 rest = usec % day;
    x.set_timestamp(1970, 1, static_cast<uint32>(1 + usec / day),
                    static_cast<uint32>(rest / 3600000000ull), static_cast<uint32>(rest / 60000000ull % 60),
                    static_cast<uint32>(rest / 1000000ull % 60), static_cast<uint32>(rest % 1000000ull), 0);
  }
  return Got::value;
}

// The element type a CMPI array of T may carry.
template <class T>
bool array_type_fits(CMPIType element, CMPIType expected) {
  return element == expected;
}
// String arrays may arrive with either string code, so the expected code is ignored here.
template <>
bool array_type_fits<String>(CMPIType element, CMPIType) {
  return element == CMPI_string || element == CMPI_chars;
}

// Builds the whole array aside and assigns x only at the end, so a bad element leaves x as it was.
// A null array pointer is a null value, while an array of size 0 is an empty, non-null one.
template <class T>
Got get(const CMPIValue& v, CMPIType t, Array<T>& x, CMPIType expected_element, std::string& why) {
  // The type must be settled before v.array is read, because for another type the union holds
  // something else.
  if (!(t & CMPI_ARRAY) || !array_type_fits<T>(static_cast<CMPIType>(t & ~CMPI_ARRAY), expected_element))
    return Got::wrong_type;
  const CMPIArray* a = v.array;
  if (!a || !a->ft) return Got::null;
  const CMPICount n = a->ft->getSize(a, nullptr);
  Array<T> result;
  for (CMPICount i = 0; i < n; ++i) {
    CMPIStatus rc = {CMPI_RC_OK, nullptr};
    CMPIData e = a->ft->getElementAt(a, i, &rc);
    // Array<T> stores plain values and has no null mark for single elements, so one element
    // without a value fails the whole array.
    if (rc.rc != CMPI_RC_OK || (e.state & (CMPI_nullValue | CMPI_badValue | CMPI_notFound))) {
      why = "element " + std::to_string(i) + " has no value";
      return Got::bad_value;
    }
    T item{};
    CMPIType et = static_cast<CMPIType>(e.type & ~CMPI_ARRAY);
    // Brokers report the array's own type for elements of a typed array.
    if (et == CMPI_null) et = static_cast<CMPIType>(t & ~CMPI_ARRAY);
    Got g = get(e.value, et, item);
    // Reported as bad_value on purpose: for wrong_type, set_property would name the two array
    // types, which already agree, and the text in why would be lost.
    if (g == Got::wrong_type) {
      why = "element " + std::to_string(i) + " is of type " + cmpi_type_name(et);
      return Got::bad_value;
    }
    // A string element whose character pointer is null ends here too, as get returns null for it.
    if (g != Got::value) {
      why = "element " + std::to_string(i) + " has no valid value";
      return Got::bad_value;
    }
    result.append(item);
  }
  x = result;
  return Got::value;
}

// ---- making CMPI values --------------------------------------------------

#define CIMPLE_PUT_NUMBER(T, FIELD)                                         \
  bool put(const CMPIBroker*, const T& x, CMPIValue& v) {                  \
    v.FIELD = x;                                                            \
    return true;                                                            \
  }
// Plain numbers need no broker object and cannot fail. The broker parameter is there so that all
// put overloads can be called alike.
CIMPLE_PUT_NUMBER(uint8, uint8)
CIMPLE_PUT_NUMBER(sint8, sint8)
CIMPLE_PUT_NUMBER(uint16, uint16)
CIMPLE_PUT_NUMBER(sint16, sint16)
CIMPLE_PUT_NUMBER(uint32, uint32)
CIMPLE_PUT_NUMBER(sint32, sint32)
CIMPLE_PUT_NUMBER(uint64, uint64)
CIMPLE_PUT_NUMBER(sint64, sint64)
CIMPLE_PUT_NUMBER(real32, real32)
CIMPLE_PUT_NUMBER(real64, real64)
#undef CIMPLE_PUT_NUMBER

bool put(const CMPIBroker*, const boolean& x, CMPIValue& v) {
  // Stores exactly 1 or 0.
  v.boolean = x ? 1 : 0;
  return true;
}

// The broker makes the string object; a broker without newString, or one that returns null, makes
// the conversion fail.
bool put(const CMPIBroker* broker, const String& x, CMPIValue& v) {
  if (!broker || !broker->eft || !broker->eft->newString) return false;
  v.string = broker->eft->newString(broker, x.c_str(), nullptr);
  return v.string != nullptr;
}

// As when reading, text comes first because it keeps the UTC offset; the binary call passes only
// the count and whether it is an interval.
bool put(const CMPIBroker* broker, const Datetime& x, CMPIValue& v) {
  if (!broker || !broker->eft) return false;
  v.dateTime = nullptr;
  if (broker->eft->newDateTimeFromChars) {
    v.dateTime = broker->eft->newDateTimeFromChars(broker, x.ascii().c_str(), nullptr);
  } else if (broker->eft->newDateTimeFromBinary) {
    v.dateTime = broker->eft->newDateTimeFromBinary(broker, x.usec(), x.is_interval(), nullptr);
  }
  return v.dateTime != nullptr;
}

// An empty array still becomes a CMPI array, of size 0, which keeps it distinct from null. The
// element code goes both to newArray and to each setElementAt, so the two agree.
template <class T>
bool put(const CMPIBroker* broker, const Array<T>& x, CMPIValue& v, CMPIType element) {
  if (!broker || !broker->eft || !broker->eft->newArray) return false;
  CMPIArray* a = broker->eft->newArray(broker, static_cast<CMPICount>(x.size()), element, nullptr);
  if (!a || !a->ft || !a->ft->setElementAt) return false;
  for (size_t i = 0; i < x.size(); ++i) {
    CMPIValue e;
    // One element that cannot be made or stored fails the whole conversion, and v.array is then
    // left unset.
    if (!put(broker, x[i], e)) return false;
    if (a->ft->setElementAt(a, static_cast<CMPICount>(i), &e, element).rc != CMPI_RC_OK) return false;
  }
  v.array = a;
  return true;
}

// ---- members ---------------------------------------------------------------

template <class T>
Property<T>* member(Instance* instance, const Meta_Property* mp) {
  return static_cast<Property<T>*>(feature_address(instance, mp->offset));
}
template <class T>
const Property<T>* member(const Instance* instance, const Meta_Property* mp) {
  return static_cast<const Property<T>*>(feature_address(instance, mp->offset));
}
// The counterpart of member for references, which need no dispatch because they share the type
// Any_Ref.
Any_Ref* ref_member(Instance* instance, const Meta_Reference* mr) {
  return static_cast<Any_Ref*>(feature_address(instance, mr->offset));
}
const Any_Ref* ref_member(const Instance* instance, const Meta_Reference* mr) {
  return static_cast<const Any_Ref*>(feature_address(instance, mr->offset));
}

template <class T>
struct Is_Array : std::false_type {};
template <class T>
struct Is_Array<Array<T>> : std::true_type {};

// These two overloads give scalars and arrays the same argument list, so the generic lambda in
// set_property needs no branch. The compiler picks the Array<T> form as the more specialized one;
// this form drops the element type and the explanation.
template <class T>
Got get_member(const CMPIValue& v, CMPIType t, T& x, CMPIType, std::string&) {
  return get(v, t, x);
}
template <class T>
Got get_member(const CMPIValue& v, CMPIType t, Array<T>& x, CMPIType element, std::string& why) {
  return get(v, t, x, element, why);
}
// The same device for the outward direction, used by the lambda in make_value.
template <class T>
bool put_member(const CMPIBroker* broker, const T& x, CMPIValue& v, CMPIType) {
  return put(broker, x, v);
}
template <class T>
bool put_member(const CMPIBroker* broker, const Array<T>& x, CMPIValue& v, CMPIType element) {
  return put(broker, x, v, element);
}

// Yields text such as key "Name" with the name in quotes. A feature without a name gets empty
// quotes, since building a std::string from a null pointer is undefined.
std::string describe(const char* what, const Meta_Feature* f) {
  return std::string(what) + " \"" + (f->name ? f->name : "") + "\"";
}

// The common form of client errors, for example: property "Size": expected uint32, got string.
Result invalid(const char* what, const Meta_Feature* f, const std::string& problem) {
  return Result::error(CMPI_RC_ERR_INVALID_PARAMETER, describe(what, f) + ": " + problem);
}

// Converts into a local value first and touches the member only on success or null, so a refused
// value leaves the old one in place.
Result set_property(Instance* instance, const Meta_Property* mp, const CMPIData& data,
                    const char* what) {
  const CMPIType expected = cmpi_type(mp);
  const CMPIType element = scalar_cmpi_type(mp->type);
  Got got = Got::wrong_type;
  std::string why;
  // The lambda runs with a tag for the member's C++ type and leaves its outcome in got and why. A
  // false result means the type code is unknown, and then got says nothing about the data.
  bool known = dispatch_type(mp->type, mp->subscript != 0, [&](auto tag) {
    typedef typename decltype(tag)::type T;
    T value{};
    got = get_member(data.value, data.type, value, element, why);
    if (got == Got::value) {
      member<T>(instance, mp)->set(value);
    } else if (got == Got::null) {
      member<T>(instance, mp)->clear();
    }
  });
  if (!known) return invalid(what, mp, "has no known type");
  switch (got) {
    case Got::value:
    case Got::null:
      return Result();
    case Got::wrong_type:
      return invalid(what, mp,
                     "expected " + cmpi_type_name(expected) + ", got " + cmpi_type_name(data.type));
    case Got::bad_value:
    default:
      // Only the array conversion fills why; a scalar, such as a datetime with malformed text,
      // gets the general message.
      return invalid(what, mp, why.empty() ? "not a valid " + cmpi_type_name(expected) : why);
  }
}

// Builds a new instance from the path and puts it into the member only after its keys have been
// converted. If a key is refused, the previous reference stays.
Result set_reference(Instance* instance, const Meta_Reference* mr, const CMPIData& data,
                     const char* what) {
  if (data.type != CMPI_ref) {
    return invalid(what, mr, "expected reference, got " + cmpi_type_name(data.type));
  }
  Any_Ref* ref = ref_member(instance, mr);
  const CMPIObjectPath* op = data.value.ref;
  // The type says reference but there is no path: this is a null reference, not an error.
  if (!op) {
    ref->clear();
    return Result();
  }
  // The path may name a subclass of the class referred to.
  const Meta_Class* mc = mr->meta_class;
  if (op->ft && op->ft->getClassName && mc) {
    const Meta_Class* named =
        find_meta_class(mc->meta_repository, chars(op->ft->getClassName(op, nullptr)));
    // A class name that is not found, or that is_subclass does not accept, is no error: the target
    // is then made of the declared class.
    if (named && is_subclass(mc, named)) mc = named;
  }
  // The holder owns the new instance, so the early return for a bad key frees it.
  Instance_Holder target(create(mc, false));
  if (!target.get()) return Result::error(CMPI_RC_ERR_FAILED, "out of memory");
  // With false, a path that lacks some keys is accepted. Reference keys of the target come back
  // through set_reference, so nesting follows the depth of the path.
  Result r = keys_from_path(op, target.get(), false);
  if (!r.ok()) return r;
  // release takes the instance from the holder; otherwise the holder's destructor would free what
  // the reference now points to.
  ref->set(target.release());
  return Result();
}

// Keys arrive from clients as text more often than typed; a number or a
// boolean key therefore also takes a string or another integer width when
// its value fits.
template <class T>
bool key_number(const CMPIData& data, T& out) {
  // out is written only when the whole text is a number in the range of T: "200" is accepted for
  // uint8, while "300" exceeds 255 and gives false.
  if (data.type == CMPI_string || data.type == CMPI_chars) {
    const char* text = data.type == CMPI_chars ? data.value.chars : chars(data.value.string);
    // Empty text has to be refused here, because strtoll would return 0 for it with *end at the
    // terminator, and the later checks would accept that as a key of 0.
    if (!text || !*text) return false;
    // The conversion functions set errno on overflow but do not reset it on success, so an old
    // value would look like a failure.
    errno = 0;
    char* end = nullptr;
    // Signed and unsigned targets are parsed separately because the upper half of uint64 does not
    // fit in a long long.
    if (std::numeric_limits<T>::is_signed) {
      long long v = std::strtoll(text, &end, 10);
      // A nonzero *end means characters were left over, as in "12x".
      if (errno || *end || v < static_cast<long long>(std::numeric_limits<T>::min()) ||
          v > static_cast<long long>(std::numeric_limits<T>::max()))
        return false;
      out = static_cast<T>(v);
    } else {
      // strtoull accepts a minus sign and negates in unsigned arithmetic: "-1" would become the
      // largest 64-bit value and pass the range check for uint64.
      if (*text == '-') return false;
      unsigned long long v = std::strtoull(text, &end, 10);
      if (errno || *end || v > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
        return false;
      out = static_cast<T>(v);
    }
    return true;
  }
  // The signed codes contain the CMPI_UINT bit as well, so that bit alone does not prove an
  // unsigned type; the full CMPI_SINT pattern must be absent too.
  if (data.type & CMPI_UINT && !(data.type & CMPI_ARRAY) && (data.type & CMPI_SINT) != CMPI_SINT) {
    unsigned long long v = 0;
    switch (data.type) {
      case CMPI_uint8: v = data.value.uint8; break;
      case CMPI_uint16: v = data.value.uint16; break;
      case CMPI_uint32: v = data.value.uint32; break;
      case CMPI_uint64: v = data.value.uint64; break;
      default: return false;
    }
    // Compared as unsigned 64-bit numbers, so no value is cut before the test: a uint16 of 200 is
    // refused for sint8, whose maximum is 127.
    if (v > static_cast<unsigned long long>(std::numeric_limits<T>::max())) return false;
    out = static_cast<T>(v);
    return true;
  }
  long long v = 0;
  switch (data.type) {
    case CMPI_sint8: v = data.value.sint8; break;
    case CMPI_sint16: v = data.value.sint16; break;
    case CMPI_sint32: v = data.value.sint32; break;
    case CMPI_sint64: v = data.value.sint64; break;
    default: return false;
  }
  // Negative values are settled first: refused for unsigned targets, checked against the minimum
  // for signed ones.
  if (v < 0 && !std::numeric_limits<T>::is_signed) return false;
  if (std::numeric_limits<T>::is_signed && v < static_cast<long long>(std::numeric_limits<T>::min()))
    return false;
  // Only positive values are compared here, since a negative one turns into a huge unsigned
  // number. A sint32 of -5 for sint8 passes the minimum of -128, skips this test and is stored.
  if (v > 0 && static_cast<unsigned long long>(v) > static_cast<unsigned long long>(std::numeric_limits<T>::max()))
    return false;
  out = static_cast<T>(v);
  return true;
}

// Sets an integer or boolean key from a differently typed value; false when
// it does not apply, and the strict conversion decides.
bool set_key_leniently(Instance* instance, const Meta_Property* mp, const CMPIData& data) {
  // Arrays and values that already have the right type are left to the strict conversion.
  if (mp->subscript != 0 || data.type == cmpi_type(mp)) return false;
  bool done = false;
  switch (mp->type) {
#define CIMPLE_KEY_CASE(CODE, T)                          \
  case CODE: {                                            \
    T v{};                                                \
    if (key_number(data, v)) {                            \
      member<T>(instance, mp)->set(v);                    \
      done = true;                                        \
    }                                                     \
    break;                                                \
  }
    // A value that does not fit leaves done false, so the caller goes on to set_feature, whose
    // message names the expected and the actual type.
    CIMPLE_KEY_CASE(UINT8, uint8)
    CIMPLE_KEY_CASE(SINT8, sint8)
    CIMPLE_KEY_CASE(UINT16, uint16)
    CIMPLE_KEY_CASE(SINT16, sint16)
    CIMPLE_KEY_CASE(UINT32, uint32)
    CIMPLE_KEY_CASE(SINT32, sint32)
    CIMPLE_KEY_CASE(UINT64, uint64)
    CIMPLE_KEY_CASE(SINT64, sint64)
#undef CIMPLE_KEY_CASE
    case BOOLEAN: {
      // A boolean key accepts only the words true and false as text; a number is left to the
      // strict conversion and refused there.
      if (data.type != CMPI_string && data.type != CMPI_chars) break;
      const char* text = data.type == CMPI_chars ? data.value.chars : chars(data.value.string);
      if (eqi(text, "true") || eqi(text, "false")) {
        member<boolean>(instance, mp)->set(eqi(text, "true"));
        done = true;
      }
      break;
    }
    default:
      break;
  }
  return done;
}

}  // namespace

// The value type must be known to find the null flag. A property of unknown type, and a feature
// that is neither property nor reference, count as null, so make_path skips such a key.
bool is_null(const Instance* instance, const Meta_Feature* feature) {
  if (const Meta_Property* mp = as_property(feature)) {
    // Every Property<T> begins with its value; the flag follows it, so its
    // place depends on T.
    bool null = true;
    dispatch_type(mp->type, mp->subscript != 0, [&](auto tag) {
      typedef typename decltype(tag)::type T;
      null = member<T>(instance, mp)->is_null();
    });
    return null;
  }
  if (const Meta_Reference* mr = as_reference(feature)) return ref_member(instance, mr)->is_null();
  return true;
}

// A feature that is neither a property nor a reference is left alone without an error.
void clear_feature(Instance* instance, const Meta_Feature* feature) {
  if (const Meta_Property* mp = as_property(feature)) {
    dispatch_type(mp->type, mp->subscript != 0, [&](auto tag) {
      typedef typename decltype(tag)::type T;
      member<T>(instance, mp)->clear();
    });
  } else if (const Meta_Reference* mr = as_reference(feature)) {
    ref_member(instance, mr)->clear();
  }
}

Result set_feature(Instance* instance, const Meta_Feature* feature, const CMPIData& data,
                   const char* what) {
  // The null test comes before the one for bad states, so an entry marked both null and bad clears
  // the member instead of failing.
  if (data.state & CMPI_nullValue || data.type == CMPI_null) {
    clear_feature(instance, feature);
    return Result();
  }
  // In these states the value union cannot be relied on, so it must not reach the conversions.
  if (data.state & (CMPI_badValue | CMPI_notFound)) return invalid(what, feature, "has no valid value");
  if (const Meta_Property* mp = as_property(feature)) return set_property(instance, mp, data, what);
  if (const Meta_Reference* mr = as_reference(feature)) return set_reference(instance, mr, data, what);
  return invalid(what, feature, "is not a property or parameter");
}

// A path that is null or offers no key functions counts as a path without keys; that is an error
// only with require_all. Keys converted before a failure stay in the instance.
Result keys_from_path(const CMPIObjectPath* op, Instance* instance, bool require_all) {
  const Meta_Class* mc = instance->meta_class;
  if (op && op->ft && op->ft->getKeyCount && op->ft->getKeyAt) {
    const CMPICount n = op->ft->getKeyCount(op, nullptr);
    for (CMPICount i = 0; i < n; ++i) {
      CMPIString* name = nullptr;
      CMPIStatus rc = {CMPI_RC_OK, nullptr};
      CMPIData data = op->ft->getKeyAt(op, i, &name, &rc);
      // A key that cannot be read is passed over; with require_all it then shows up as missing
      // below.
      if (rc.rc != CMPI_RC_OK) continue;
      const Meta_Feature* f = find_feature(mc, chars(name), CIMPLE_FLAG_KEY);
      if (!f || (f->flags & CIMPLE_FLAG_METHOD)) continue;
      const Meta_Property* mp = as_property(f);
      // The lenient conversion reads the value union without looking at the state, so entries
      // without a value must be kept away from it. They go to set_feature, which clears the member
      // or reports the error.
      if (mp && !(data.state & (CMPI_nullValue | CMPI_badValue | CMPI_notFound)) &&
          set_key_leniently(instance, mp, data))
        continue;
      Result r = set_feature(instance, f, data, "key");
      if (!r.ok()) return r;
    }
  }
  // The check looks at the instance, not at the path: a key the path gives as null is reported as
  // missing, and a key that already had a value before the call passes.
  if (require_all) {
    for (uint32 i = 0; i < mc->num_meta_features; ++i) {
      const Meta_Feature* f = mc->meta_features[i];
      if (!(f->flags & CIMPLE_FLAG_KEY) || (f->flags & CIMPLE_FLAG_METHOD)) continue;
      if (is_null(instance, f)) {
        return Result::error(CMPI_RC_ERR_INVALID_PARAMETER,
                             describe("key", f) + " is missing from the object path");
      }
    }
  }
  return Result();
}

// Properties use the strict conversion only: a number sent as text is refused here, although
// keys_from_path would take it. Values set before a failure remain.
Result properties_from_instance(const CMPIInstance* ci, Instance* instance, bool keep_keys) {
  if (!ci || !ci->ft || !ci->ft->getPropertyCount || !ci->ft->getPropertyAt) {
    return Result::error(CMPI_RC_ERR_INVALID_PARAMETER, "no instance given");
  }
  const CMPICount n = ci->ft->getPropertyCount(ci, nullptr);
  for (CMPICount i = 0; i < n; ++i) {
    CMPIString* name = nullptr;
    CMPIStatus rc = {CMPI_RC_OK, nullptr};
    CMPIData data = ci->ft->getPropertyAt(ci, i, &name, &rc);
    if (rc.rc != CMPI_RC_OK) continue;
    const Meta_Feature* f = find_feature(instance->meta_class, chars(name));
    if (!f || !(f->flags & (CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_REFERENCE))) continue;
    // The same null test as in set_feature, repeated here because a null key must be skipped
    // before set_feature can clear it.
    const bool null = (data.state & CMPI_nullValue) || data.type == CMPI_null;
    if (keep_keys && null && (f->flags & CIMPLE_FLAG_KEY)) continue;
    Result r = set_feature(instance, f, data, "property");
    if (!r.ok()) return r;
  }
  return Result();
}

// Does not test for null itself: a null property would be sent as whatever value it holds, and a
// null reference fails in make_path.
Result make_value(const CMPIBroker* broker, const std::string& ns, const Instance* instance,
                  const Meta_Feature* feature, CMPIValue& value, CMPIType& type) {
  // Gives the union a defined content even when the conversion below fails.
  value.uint64 = 0;
  if (const Meta_Property* mp = as_property(feature)) {
    type = cmpi_type(mp);
    const CMPIType element = scalar_cmpi_type(mp->type);
    bool made = false;
    bool known = dispatch_type(mp->type, mp->subscript != 0, [&](auto tag) {
      typedef typename decltype(tag)::type T;
      made = put_member(broker, member<T>(instance, mp)->value, value, element);
    });
    if (!known) return invalid("property", mp, "has no known type");
    if (!made) return Result::error(CMPI_RC_ERR_FAILED, describe("value of", mp) + " could not be made");
    return Result();
  }
  if (const Meta_Reference* mr = as_reference(feature)) {
    type = CMPI_ref;
    CMPIObjectPath* op = nullptr;
    // A reference travels as the path of its target, built in the same namespace. Reference keys
    // of the target come back here through make_path, so a chain of instances that refer to each
    // other by keys must end somewhere.
    Result r = make_path(broker, ns, ref_member(instance, mr)->value, op);
    if (!r.ok()) return r;
    value.ref = op;
    return Result();
  }
  return Result::error(CMPI_RC_ERR_FAILED, describe("feature", feature) + " has no value");
}

// A scalar string goes to the broker as its C string (CMPI_chars), which
// every broker copies at once: one string object fewer for each, made and
// released again within the call. Other values go through make_value.
static bool scalar_string(const Instance* instance, const Meta_Feature* feature, const char** text) {
  const Meta_Property* mp = as_property(feature);
  if (!mp || mp->type != STRING || mp->subscript != 0) return false;
  *text = member<String>(instance, mp)->value.c_str();
  return true;
}

// op stays null until all keys are in, so a caller never receives a partly filled path. Null keys
// are left out without an error.
Result make_path(const CMPIBroker* broker, const std::string& ns, const Instance* instance,
                 CMPIObjectPath*& op) {
  op = nullptr;
  if (!instance || !instance->meta_class) return Result::error(CMPI_RC_ERR_FAILED, "no instance");
  if (!broker || !broker->eft || !broker->eft->newObjectPath) {
    return Result::error(CMPI_RC_ERR_FAILED, "the broker cannot make object paths");
  }
  const Meta_Class* mc = instance->meta_class;
  CMPIObjectPath* path = broker->eft->newObjectPath(broker, ns.c_str(), mc->name, nullptr);
  if (!path || !path->ft || !path->ft->addKey) {
    return Result::error(CMPI_RC_ERR_FAILED, "the broker made no object path");
  }
  for (uint32 i = 0; i < mc->num_meta_features; ++i) {
    const Meta_Feature* f = mc->meta_features[i];
    if (!(f->flags & CIMPLE_FLAG_KEY) || (f->flags & CIMPLE_FLAG_METHOD) || is_null(instance, f))
      continue;
    CMPIStatus st;
    const char* text = nullptr;
    if (scalar_string(instance, f, &text)) {
      // For CMPI_chars the value argument is the character pointer itself, cast, and not the
      // address of a CMPIValue that holds it; the type code tells the broker how to read it.
      st = path->ft->addKey(path, f->name, reinterpret_cast<const CMPIValue*>(text), CMPI_chars);
    } else {
      CMPIValue v;
      CMPIType t;
      Result r = make_value(broker, ns, instance, f, v, t);
      if (!r.ok()) return r;
      st = path->ft->addKey(path, f->name, &v, t);
    }
    if (st.rc != CMPI_RC_OK) {
      return Result::error(CMPI_RC_ERR_FAILED, describe("key", f) + " could not be added");
    }
  }
  op = path;
  return Result();
}

Result make_instance(const CMPIBroker* broker, const std::string& ns, const Instance* instance,
                     const char** properties, CMPIInstance*& ci) {
  ci = nullptr;
  CMPIObjectPath* op = nullptr;
  Result r = make_path(broker, ns, instance, op);
  if (!r.ok()) return r;
  if (!broker->eft->newInstance) return Result::error(CMPI_RC_ERR_FAILED, "the broker cannot make instances");
  CMPIInstance* result = broker->eft->newInstance(broker, op, nullptr);
  if (!result || !result->ft || !result->ft->setProperty) {
    return Result::error(CMPI_RC_ERR_FAILED, "the broker made no instance");
  }
  const Meta_Class* mc = instance->meta_class;
  if (properties && result->ft->setPropertyFilter) {
    std::vector<const char*> keys;
    for (uint32 i = 0; i < mc->num_meta_features; ++i) {
      const Meta_Feature* f = mc->meta_features[i];
      if ((f->flags & CIMPLE_FLAG_KEY) && !(f->flags & CIMPLE_FLAG_METHOD)) keys.push_back(f->name);
    }
    keys.push_back(nullptr);
    result->ft->setPropertyFilter(result, properties, keys.data());
  }
  for (uint32 i = 0; i < mc->num_meta_features; ++i) {
    const Meta_Feature* f = mc->meta_features[i];
    if (!(f->flags & (CIMPLE_FLAG_PROPERTY | CIMPLE_FLAG_REFERENCE))) continue;
    CMPIStatus st;
    if ((f->flags & CIMPLE_FLAG_EMBEDDED_OBJECT) && is_null(instance, f)) {
      // Left unset: its instance, if any, comes next as an instance value,
      // which a broker refuses over a string already set.
      continue;
    } else if (is_null(instance, f)) {
      // A null value pointer sets the property to null of its type.
      const Meta_Property* mp = as_property(f);
      st = result->ft->setProperty(result, f->name, nullptr, mp ? cmpi_type(mp) : CMPIType(CMPI_ref));
    } else if (const char* text = nullptr; scalar_string(instance, f, &text)) {
      st = result->ft->setProperty(result, f->name, reinterpret_cast<const CMPIValue*>(text), CMPI_chars);
    } else {
      CMPIValue v;
      CMPIType t;
      r = make_value(broker, ns, instance, f, v, t);
      if (!r.ok()) return r;
      st = result->ft->setProperty(result, f->name, &v, t);
    }
    // A broker whose class lacks the property may refuse it; the others
    // still go out.
    if (st.rc != CMPI_RC_OK && st.rc != CMPI_RC_ERR_NO_SUCH_PROPERTY) {
      return Result::error(CMPI_RC_ERR_FAILED, describe("property", f) + " could not be set");
    }
  }
  ci = result;
  return Result();
}

// A nonzero subscript marks an array: UINT32 then gives CMPI_uint32 with the CMPI_ARRAY bit set.
CMPIType cmpi_type(const Meta_Property* mp) {
  CMPIType t = scalar_cmpi_type(mp->type);
  return mp->subscript != 0 ? static_cast<CMPIType>(t | CMPI_ARRAY) : t;
}

// The result points into the broker's string object and must not be used after that object is
// gone.
const char* chars(const CMPIString* s) {
  if (!s || !s->ft || !s->ft->getCharPtr) return nullptr;
  return s->ft->getCharPtr(s, nullptr);
}

// Returns a copy, so the result does not depend on how long the path or its strings live.
std::string name_space(const CMPIObjectPath* op) {
  if (!op || !op->ft || !op->ft->getNameSpace) return std::string();
  const char* ns = chars(op->ft->getNameSpace(op, nullptr));
  return ns ? ns : "";
}

}  // namespace cmpi
}  // namespace cimple
