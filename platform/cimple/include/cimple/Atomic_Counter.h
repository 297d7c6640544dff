// A counter that threads may change at the same time.
#ifndef CIMPLE_ATOMIC_COUNTER_H
#define CIMPLE_ATOMIC_COUNTER_H

#include <atomic>

#include "cimple/Types.h"

namespace cimple {

class Atomic_Counter {
 public:
  explicit Atomic_Counter(uint32 value = 0) : m_value(value) {}
  Atomic_Counter(const Atomic_Counter&) = delete;
  Atomic_Counter& operator=(const Atomic_Counter&) = delete;

  void inc() { m_value.fetch_add(1, std::memory_order_acq_rel); }
  void dec() { m_value.fetch_sub(1, std::memory_order_acq_rel); }
  // Decrements and tells whether the counter reached zero.
  bool dec_and_test() { return m_value.fetch_sub(1, std::memory_order_acq_rel) == 1; }
  uint32 get() const { return m_value.load(std::memory_order_acquire); }
  void set(uint32 value) { m_value.store(value, std::memory_order_release); }

 private:
  std::atomic<uint32> m_value;
};

}  // namespace cimple

#endif  // CIMPLE_ATOMIC_COUNTER_H
