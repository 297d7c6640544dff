// A value held inside a broker object (a property, key, argument, context
// entry or array element): the C++ value together with its CMPI form, whose
// encapsulated part (a string, path, ...) the slot owns. Getters hand out
// data() directly, so what a provider reads stays valid as long as the
// holding object does.
#ifndef ZARN_HOST_VALUESLOT_H
#define ZARN_HOST_VALUESLOT_H

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Arena.h"
#include "zarn/host/CimValue.h"

namespace ZARN {
namespace Host {

class ValueSlot {
 public:
  ValueSlot();
  explicit ValueSlot(const CimValue& value);
  explicit ValueSlot(CimValue&& value);
  // A present string entry whose character pointer is null.
  static ValueSlot nullCharsString();

  ValueSlot(const ValueSlot& other);
  ValueSlot& operator=(const ValueSlot& other);
  ValueSlot(ValueSlot&&) noexcept = default;
  ValueSlot& operator=(ValueSlot&&) noexcept = default;

  const CimValue& value() const { return m_value; }
  const CMPIData& data() const { return m_data; }

 private:
  CimValue m_value;
  CMPIData m_data;
  std::unique_ptr<ObjectBase> m_part;
  bool m_nullChars = false;
};

// Named slots in insertion order, looked up without regard to case.
class NamedSlots {
 public:
  using Entry = std::pair<std::string, ValueSlot>;

  void set(const std::string& name, ValueSlot slot);
  // The same for a name a caller hands in as characters: it is copied only
  // when the entry is new.
  void set(const char* name, ValueSlot slot);
  const ValueSlot* find(const char* name) const;
  const std::vector<Entry>& entries() const { return m_entries; }
  void reserve(std::size_t count) { m_entries.reserve(count); }

 private:
  std::vector<Entry> m_entries;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_VALUESLOT_H
