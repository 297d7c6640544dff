// A typed CIM value on the broker side: a CMPI type code, a null flag and
// the value. Tests and network front ends build requests and read results
// with it instead of raw CMPIData. Values are immutable once made; copies
// are cheap (nested paths, instances and arrays are shared).
#ifndef ZARN_HOST_CIMVALUE_H
#define ZARN_HOST_CIMVALUE_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zarn/host/CimDateTime.h"
#include "zcmpi/types.h"

namespace ZARN {
namespace Host {

class CimObjectPath;
class CimInstance;

class CimValue {
 public:
  // The untyped null (CMPI_null).
  CimValue() = default;

  static CimValue null(CMPIType type);
  static CimValue boolean(bool v);
  static CimValue char16(CMPIChar16 v);
  static CimValue uint8(CMPIUint8 v);
  static CimValue uint16(CMPIUint16 v);
  static CimValue uint32(CMPIUint32 v);
  static CimValue uint64(CMPIUint64 v);
  static CimValue sint8(CMPISint8 v);
  static CimValue sint16(CMPISint16 v);
  static CimValue sint32(CMPISint32 v);
  static CimValue sint64(CMPISint64 v);
  static CimValue real32(CMPIReal32 v);
  static CimValue real64(CMPIReal64 v);
  static CimValue string(std::string v);
  static CimValue dateTime(const CimDateTime& v);
  static CimValue reference(const CimObjectPath& v);
  static CimValue instance(const CimInstance& v);
  // elementType without the CMPI_ARRAY bit; elements may be null values.
  // Elements of another type than elementType are a programming error and
  // are stored as nulls of elementType.
  static CimValue array(CMPIType elementType, std::vector<CimValue> elements);

  // The full type code (CMPI_ARRAY set for arrays).
  CMPIType type() const { return m_type; }
  bool isNull() const { return m_null; }
  bool isArray() const { return (m_type & CMPI_ARRAY) != 0; }

  // Accessors for the kind of value stored; a null or other kind yields the
  // zero value (false, 0, empty text, the epoch, an empty path).
  bool asBool() const;
  // Any unsigned integer type or char16.
  std::uint64_t asUnsigned() const;
  // Any signed integer type.
  std::int64_t asSigned() const;
  double asReal() const;
  const std::string& asString() const;
  CimDateTime asDateTime() const;
  const CimObjectPath& asReference() const;
  const CimInstance& asInstance() const;
  const std::vector<CimValue>& elements() const;

  // Readable form for messages and test output, e.g. uint32 5, string "x".
  std::string toString() const;

  bool operator==(const CimValue& other) const;
  bool operator!=(const CimValue& other) const { return !(*this == other); }

 private:
  CMPIType m_type = CMPI_null;
  bool m_null = true;
  // Scalars share one slot, read as the member that m_type names.
  union {
    bool b;
    std::uint64_t u;
    std::int64_t s;
    double r;
  } m_scalar{};
  std::string m_text;
  CimDateTime m_dateTime;
  std::shared_ptr<const CimObjectPath> m_path;
  std::shared_ptr<const CimInstance> m_instance;
  std::shared_ptr<const std::vector<CimValue>> m_elements;
};

// Prints toString(); lets GoogleTest show values in failed comparisons.
std::ostream& operator<<(std::ostream& out, const CimValue& value);

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_CIMVALUE_H
