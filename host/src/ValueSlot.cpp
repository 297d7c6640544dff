/*
 * Pairs a model value with its CMPI form and keeps such slots under names in a vector. toData may
 * hand back a separate part that the CMPI form refers to and the slot must own. Copying therefore
 * converts afresh, so that two slots do not own one part, while moving passes the part on.
 */
#include "ValueSlot.h"

#include <cstring>

#include "CmpiValues.h"
#include "Names.h"
#include "StringObject.h"

namespace ZARN {
namespace Host {

ValueSlot::ValueSlot() : m_data{CMPI_null, CMPI_nullValue, {}} {}

ValueSlot::ValueSlot(const CimValue& value) : m_value(value) {
  ObjectBase* part = nullptr;
  m_data = toData(value, Ownership::Owned, &part);
  m_part.reset(part);
}

ValueSlot::ValueSlot(CimValue&& value) : m_value(std::move(value)) {
  ObjectBase* part = nullptr;
  // Converts m_value, since the parameter has already been moved from.
  m_data = toData(m_value, Ownership::Owned, &part);
  m_part.reset(part);
}

ValueSlot ValueSlot::nullCharsString() {
  ValueSlot slot;
  CMPIString* s = StringObject::makeNullChars(Ownership::Owned);
  slot.m_part.reset(objectOf(s->hdl));
  slot.m_data.type = CMPI_string;
  slot.m_data.state = CMPI_goodValue;
  slot.m_data.value.string = s;
  // The model value is null while the CMPI state is good, so m_value alone cannot reproduce this
  // slot; m_nullChars tells the copy constructor to build it anew.
  slot.m_value = CimValue::null(CMPI_string);
  slot.m_nullChars = true;
  return slot;
}

ValueSlot::ValueSlot(const ValueSlot& other)
    : ValueSlot(other.m_nullChars ? nullCharsString() : ValueSlot(other.m_value)) {}

ValueSlot& ValueSlot::operator=(const ValueSlot& other) {
  // The copy is complete before it is moved in, so an exception during conversion leaves this slot
  // as it was.
  if (this != &other) *this = ValueSlot(other);
  return *this;
}

void NamedSlots::set(const std::string& name, ValueSlot slot) {
  for (Entry& e : m_entries) {
    if (sameName(e.first, name)) {
      e.second = std::move(slot);
      return;
    }
  }
  // Appending may reallocate the vector, which invalidates pointers obtained from find().
  m_entries.emplace_back(name, std::move(slot));
}

void NamedSlots::set(const char* name, ValueSlot slot) {
  // Names of another length differ; most are told apart without a look at
  // their characters.
  const std::size_t length = std::strlen(name);
  for (Entry& e : m_entries) {
    if (e.first.size() == length && sameName(e.first.c_str(), name)) {
      e.second = std::move(slot);
      return;
    }
  }
  m_entries.emplace_back(name, std::move(slot));
}

const ValueSlot* NamedSlots::find(const char* name) const {
  if (name == nullptr) return nullptr;
  const std::size_t length = std::strlen(name);
  for (const Entry& e : m_entries) {
    if (e.first.size() == length && sameName(e.first.c_str(), name)) return &e.second;
  }
  return nullptr;
}

}  // namespace Host
}  // namespace ZARN
