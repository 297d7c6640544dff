/*
 * Converts CIM scalars between text and CimValue, and CMPI types to and from their CIM names.
 * parseScalar() trims the text, picks the reader for the type and checks the range before it
 * builds a value; strings and char16 are read untrimmed. formatScalar() goes the other way,
 * choosing by the value's own type. Both name lookups share kTypeNames, while readInteger() and
 * nextCodePoint() do the character-level work for parseScalar().
 */
#include "zarn/cimxml/common/ValueText.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "zarn/cimxml/common/CimName.h"

namespace ZARN {
namespace CimXml {

using Host::CimDateTime;
using Host::CimValue;

namespace {

struct TypeName {
  CMPIType type;
  const char* name;
};

// Searched in order by both lookups. CMPI_chars has no entry, so cimTypeName() gives null for it
// although formatScalar() can write such a value.
const TypeName kTypeNames[] = {
    {CMPI_boolean, "boolean"}, {CMPI_char16, "char16"},     {CMPI_real32, "real32"},
    {CMPI_real64, "real64"},   {CMPI_uint8, "uint8"},       {CMPI_uint16, "uint16"},
    {CMPI_uint32, "uint32"},   {CMPI_uint64, "uint64"},     {CMPI_sint8, "sint8"},
    {CMPI_sint16, "sint16"},   {CMPI_sint32, "sint32"},     {CMPI_sint64, "sint64"},
    {CMPI_string, "string"},   {CMPI_dateTime, "datetime"}, {CMPI_ref, "reference"},
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string trimmed(const std::string& text) {
  std::string::size_type b = 0, e = text.size();
  while (b < e && isSpace(text[b])) ++b;
  while (e > b && isSpace(text[e - 1])) --e;
  return text.substr(b, e - b);
}

// Reads [+-]digits or [+-]0xhex without any other character. The magnitude
// goes to *magnitude; false on overflow of 64 bits or a stray character.
bool readInteger(const std::string& text, bool* negative, unsigned long long* magnitude) {
  std::string::size_type i = 0;
  *negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    *negative = text[i] == '-';
    ++i;
  }
  unsigned base = 10;
  // A lone "0" stays decimal because a second character is required here.
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // Refuses an empty text, a bare sign and "0x" without digits.
  if (i >= text.size()) return false;
  unsigned long long value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    unsigned digit;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (base == 16 && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (base == 16 && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return false;
    }
    // The test is rearranged so that it cannot overflow itself. For 64 bits in decimal,
    // 1844674407370955161 may still take the digit 5, which gives the maximum, but not 6.
    if (value > (std::numeric_limits<unsigned long long>::max() - digit) / base) return false;
    value = value * base + digit;
  }
  *magnitude = value;
  return true;
}

// Decodes one UTF-8 sequence at text[*pos]; false for a malformed one.
bool nextCodePoint(const std::string& text, std::string::size_type* pos, unsigned* cp) {
  const unsigned char c = static_cast<unsigned char>(text[*pos]);
  int extra;
  unsigned value;
  if (c < 0x80) {
    *cp = c;
    ++*pos;
    return true;
  } else if ((c & 0xE0) == 0xC0) {
    extra = 1;
    value = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    extra = 2;
    value = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    extra = 3;
    value = c & 0x07;
  } else {
    return false;
  }
  // Compares the index of the sequence's last byte with the size: a three-byte character at 0
  // needs index 2 to exist. *pos and *cp change only on success.
  if (*pos + static_cast<std::string::size_type>(extra) >= text.size()) return false;
  for (int k = 1; k <= extra; ++k) {
    const unsigned char d = static_cast<unsigned char>(text[*pos + k]);
    if ((d & 0xC0) != 0x80) return false;
    value = (value << 6) | (d & 0x3F);
  }
  *pos += static_cast<std::string::size_type>(extra) + 1;
  *cp = value;
  return true;
}

}  // namespace

const char* cimTypeName(CMPIType type) {
  // Without the array bit removed, an array type would match no entry.
  const CMPIType element = static_cast<CMPIType>(type & ~CMPI_ARRAY);
  for (const TypeName& t : kTypeNames) {
    if (t.type == element) return t.name;
  }
  return nullptr;
}

bool cimTypeFromName(const std::string& name, CMPIType* type) {
  for (const TypeName& t : kTypeNames) {
    if (sameName(name, t.name)) {
      *type = t.type;
      return true;
    }
  }
  // An accepted alias only; cimTypeName() gives "reference" for this type.
  if (sameName(name, "ref")) {
    *type = CMPI_ref;
    return true;
  }
  return false;
}

// The code point is not checked, so callers must keep it within 0x10FFFF. U+20AC takes the
// three-byte branch and becomes E2 82 AC.
void appendUtf8(std::string& out, unsigned cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

bool parseScalar(const std::string& raw, CMPIType type, CimValue* out, std::string* why) {
  const char* name = cimTypeName(type);
  // Returns false so that a case can refuse in one statement. `why` may be null, and *out is left
  // as it was on each refusal.
  auto refuse = [&](const std::string& reason) {
    if (why) *why = reason;
    return false;
  };
  // Comes before trimming, since blanks belong to a string's value.
  if (type == CMPI_string) {
    *out = CimValue::string(raw);
    return true;
  }
  const std::string text = trimmed(raw);
  switch (type) {
    case CMPI_boolean:
      if (sameName(text, "TRUE")) {
        *out = CimValue::boolean(true);
        return true;
      }
      if (sameName(text, "FALSE")) {
        *out = CimValue::boolean(false);
        return true;
      }
      return refuse("not a boolean (TRUE or FALSE)");
    case CMPI_uint8:
    case CMPI_uint16:
    case CMPI_uint32:
    case CMPI_uint64: {
      bool negative;
      unsigned long long m;
      if (!readInteger(text, &negative, &m)) return refuse(std::string("not a ") + name);
      const unsigned long long max = type == CMPI_uint8    ? 0xFFull
                                     : type == CMPI_uint16 ? 0xFFFFull
                                     : type == CMPI_uint32 ? 0xFFFFFFFFull
                                                           : ~0ull;
      // "-0" is accepted as 0, "-1" is out of range. The limit is checked on the 64-bit magnitude,
      // so the casts below lose nothing.
      if ((negative && m != 0) || m > max) return refuse(std::string("out of range for ") + name);
      *out = type == CMPI_uint8    ? CimValue::uint8(static_cast<CMPIUint8>(m))
             : type == CMPI_uint16 ? CimValue::uint16(static_cast<CMPIUint16>(m))
             : type == CMPI_uint32 ? CimValue::uint32(static_cast<CMPIUint32>(m))
                                   : CimValue::uint64(static_cast<CMPIUint64>(m));
      return true;
    }
    case CMPI_sint8:
    case CMPI_sint16:
    case CMPI_sint32:
    case CMPI_sint64: {
      bool negative;
      unsigned long long m;
      if (!readInteger(text, &negative, &m)) return refuse(std::string("not a ") + name);
      const unsigned long long max = type == CMPI_sint8    ? 0x7Full
                                     : type == CMPI_sint16 ? 0x7FFFull
                                     : type == CMPI_sint32 ? 0x7FFFFFFFull
                                                           : 0x7FFFFFFFFFFFFFFFull;
      // The negative side reaches one further: for sint8, "-128" has magnitude 128 and passes,
      // "128" does not.
      if (m > max + (negative ? 1 : 0)) return refuse(std::string("out of range for ") + name);
      // Subtracting in unsigned arithmetic avoids overflow for the lowest sint64, whose magnitude
      // 2^63 has no positive signed counterpart.
      const long long v = negative ? static_cast<long long>(0ull - m) : static_cast<long long>(m);
      *out = type == CMPI_sint8    ? CimValue::sint8(static_cast<CMPISint8>(v))
             : type == CMPI_sint16 ? CimValue::sint16(static_cast<CMPISint16>(v))
             : type == CMPI_sint32 ? CimValue::sint32(static_cast<CMPISint32>(v))
                                   : CimValue::sint64(static_cast<CMPISint64>(v));
      return true;
    }
    case CMPI_real32:
    case CMPI_real64: {
      // strtod would convert nothing and stop at the terminator, which the test below would take
      // for success.
      if (text.empty()) return refuse(std::string("not a ") + name);
      // strtod sets errno only on a range error and never clears it, so an old ERANGE must be
      // removed first.
      errno = 0;
      char* end = nullptr;
      const double d = std::strtod(text.c_str(), &end);
      // Trailing characters refuse the text. ERANGE counts only with an infinite result: "1e999"
      // is refused, while a value too small for a double is taken as the tiny or zero result.
      if (end == nullptr || *end != '\0' || (errno == ERANGE && std::isinf(d)))
        return refuse(std::string("not a ") + name);
      if (type == CMPI_real32) {
        // Guards the narrowing cast: "1e39" fits a double but not a float. Infinities and NaN skip
        // the test, as a float can hold them.
        if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max())
          return refuse("out of range for real32");
        *out = CimValue::real32(static_cast<CMPIReal32>(d));
      } else {
        *out = CimValue::real64(d);
      }
      return true;
    }
    case CMPI_char16: {
      std::string::size_type pos = 0;
      unsigned cp = 0;
      // Reads raw, not text, because a single blank is a valid character. The position must end at
      // the size, which refuses "ab", and a four-byte character above 0xFFFF does not fit into 16
      // bits.
      if (raw.empty() || !nextCodePoint(raw, &pos, &cp) || pos != raw.size() || cp > 0xFFFF)
        return refuse("not a single char16 character");
      *out = CimValue::char16(static_cast<CMPIChar16>(cp));
      return true;
    }
    case CMPI_dateTime: {
      CimDateTime dt;
      if (!CimDateTime::parse(text, &dt)) return refuse("not a CIM datetime");
      *out = CimValue::dateTime(dt);
      return true;
    }
    default:
      // References and array types land here with a name, since cimTypeName() ignores the array
      // bit; a type missing from kTypeNames has none.
      return refuse(name ? std::string("a ") + name + " has no text form" : "unknown type");
  }
}

std::string formatScalar(const CimValue& v) {
  // An empty result does not tell a null from an empty string, so callers that care must ask
  // isNull() first.
  if (v.isNull() || v.isArray()) return std::string();
  char buf[64];
  switch (v.type()) {
    case CMPI_boolean: return v.asBool() ? "TRUE" : "FALSE";
    case CMPI_uint8:
    case CMPI_uint16:
    case CMPI_uint32:
    case CMPI_uint64: return std::to_string(v.asUnsigned());
    case CMPI_sint8:
    case CMPI_sint16:
    case CMPI_sint32:
    case CMPI_sint64: return std::to_string(v.asSigned());
    case CMPI_real32:
      // Nine significant digits identify any float and seventeen any double: 0.1 as real32 prints
      // as 0.100000001 and reads back as the same float.
      std::snprintf(buf, sizeof buf, "%.9g", v.asReal());
      return buf;
    case CMPI_real64:
      std::snprintf(buf, sizeof buf, "%.17g", v.asReal());
      return buf;
    case CMPI_char16: {
      std::string out;
      // Written as UTF-8, the form parseScalar() reads for char16.
      appendUtf8(out, static_cast<unsigned>(v.asUnsigned()));
      return out;
    }
    case CMPI_string:
    case CMPI_chars: return v.asString();
    case CMPI_dateTime: return v.asDateTime().toString();
    default: return std::string();
  }
}

}  // namespace CimXml
}  // namespace ZARN
