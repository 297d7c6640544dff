// The first part of a worker's wait for a connection's next request, spent
// polling the socket instead of sleeping, for as long as the host grants it
// (SessionHost::beginSpin) and at most `length`.
#ifndef ZARN_CIMXML_WORKERSPIN_H
#define ZARN_CIMXML_WORKERSPIN_H

#include <chrono>

#include "SessionHost.h"

namespace ZARN {
namespace CimXml {

class WorkerSpin {
 public:
  using Clock = std::chrono::steady_clock;

  WorkerSpin(SessionHost& host, std::chrono::microseconds length)
      : m_host(host), m_granted(host.beginSpin()), m_until(Clock::now() + length) {}
  ~WorkerSpin() { end(); }
  WorkerSpin(const WorkerSpin&) = delete;
  WorkerSpin& operator=(const WorkerSpin&) = delete;

  // Whether the worker is still to poll at `now`.
  bool on(Clock::time_point now) {
    if (m_granted && now >= m_until) end();
    return m_granted;
  }

 private:
  void end() {
    if (m_granted) m_host.endSpin();
    m_granted = false;
  }

  SessionHost& m_host;
  bool m_granted;
  const Clock::time_point m_until;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_WORKERSPIN_H
