// Array values of properties and parameters.
#ifndef CIMPLE_ARRAY_H
#define CIMPLE_ARRAY_H

#include <vector>

#include "cimple/Datetime.h"
#include "cimple/String.h"
#include "cimple/Types.h"

namespace cimple {

// Elements are held one per slot, so that an Array of boolean hands out real
// bool references (a std::vector<bool> could not).
template <class T>
class Array {
 public:
  Array() = default;

  size_t size() const { return m_items.size(); }
  bool empty() const { return m_items.empty(); }
  const T& operator[](size_t i) const { return m_items[i].value; }
  T& operator[](size_t i) { return m_items[i].value; }

  void append(const T& x) { m_items.push_back(Slot{x}); }
  // Removes the element at position i; nothing happens when i is past the end.
  void remove(size_t i) {
    if (i < m_items.size()) m_items.erase(m_items.begin() + static_cast<std::ptrdiff_t>(i));
  }
  void clear() { m_items.clear(); }

  bool operator==(const Array& x) const {
    if (m_items.size() != x.m_items.size()) return false;
    for (size_t i = 0; i < m_items.size(); ++i) {
      if (!(m_items[i].value == x.m_items[i].value)) return false;
    }
    return true;
  }
  bool operator!=(const Array& x) const { return !(*this == x); }

 private:
  struct Slot {
    T value;
  };
  std::vector<Slot> m_items;
};

typedef Array<boolean> Array_boolean;
typedef Array<uint8> Array_uint8;
typedef Array<sint8> Array_sint8;
typedef Array<uint16> Array_uint16;
typedef Array<sint16> Array_sint16;
typedef Array<uint32> Array_uint32;
typedef Array<sint32> Array_sint32;
typedef Array<uint64> Array_uint64;
typedef Array<sint64> Array_sint64;
typedef Array<real32> Array_real32;
typedef Array<real64> Array_real64;
typedef Array<char16> Array_char16;
typedef Array<String> Array_String;
typedef Array<Datetime> Array_Datetime;

}  // namespace cimple

#endif  // CIMPLE_ARRAY_H
