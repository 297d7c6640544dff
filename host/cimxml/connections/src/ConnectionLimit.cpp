/*
 * Checks both caps and raises both counters under one lock, so concurrent callers cannot overshoot
 * either cap.
 */
#include "ConnectionLimit.h"

namespace ZARN {
namespace CimXml {

bool ConnectionLimit::admit(const std::string& address, std::string* why) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_open >= m_total) {
    *why = std::to_string(m_open) + " connections open (max_connections " + std::to_string(m_total) + ")";
    return false;
  }
  // Inserts a count of 0 for a new address; with a per-address cap of 2, the third concurrent
  // connection finds 2 and is refused.
  std::size_t& fromAddress = m_byAddress[address];
  if (fromAddress >= m_perAddress) {
    *why = std::to_string(fromAddress) + " connections open from this address (max_connections_per_address " +
           std::to_string(m_perAddress) + ")";
    return false;
  }
  ++fromAddress;
  ++m_open;
  return true;
}

void ConnectionLimit::release(const std::string& address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto it = m_byAddress.find(address);
  // An address without an entry must not lower the total.
  if (it == m_byAddress.end()) return;
  // Erasing at zero keeps departed addresses from piling up in the map.
  if (--it->second == 0) m_byAddress.erase(it);
  --m_open;
}

std::size_t ConnectionLimit::open() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_open;
}

}  // namespace CimXml
}  // namespace ZARN
