// A level-triggered signal other threads can wait on with poll(): an
// eventfd that stays readable from raise() until clear(). Spurious wake-ups
// are allowed; waiters check their condition again.
#ifndef ZARN_CIMXML_WAKESIGNAL_H
#define ZARN_CIMXML_WAKESIGNAL_H

namespace ZARN {
namespace CimXml {

class WakeSignal {
 public:
  WakeSignal();
  ~WakeSignal();
  WakeSignal(const WakeSignal&) = delete;
  WakeSignal& operator=(const WakeSignal&) = delete;

  void raise();
  void clear();
  // -1 when no eventfd could be made: poll() then ignores it, and waiters
  // only see the condition when their own wait ends.
  int descriptor() const { return m_fd; }

 private:
  int m_fd;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_WAKESIGNAL_H
