#include "WakeSignal.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace ZARN {
namespace CimXml {

WakeSignal::WakeSignal() : m_fd(eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

WakeSignal::~WakeSignal() {
  if (m_fd >= 0) close(m_fd);
}

void WakeSignal::raise() {
  if (m_fd < 0) return;
  const std::uint64_t one = 1;
  // A full counter is still readable: nothing to do.
  if (write(m_fd, &one, sizeof one) < 0) return;
}

void WakeSignal::clear() {
  if (m_fd < 0) return;
  std::uint64_t value;
  if (read(m_fd, &value, sizeof value) < 0) return;
}

}  // namespace CimXml
}  // namespace ZARN
