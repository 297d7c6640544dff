/*
 * Counts failed logins per user and per address, and turns the larger of the two counts into a
 * delay. failed() only works the delay out; any waiting is left to its caller. The counting
 * helpers take no lock themselves, so the public methods hold m_mutex around them and thereby
 * guard both maps.
 */
#include "zarn/cimxml/connections/LoginThrottle.h"

#include <algorithm>

namespace ZARN {
namespace CimXml {

LoginThrottle::LoginThrottle(std::chrono::milliseconds firstDelay, std::chrono::milliseconds maxDelay,
                             std::chrono::seconds window)
    : m_firstDelay(firstDelay), m_maxDelay(std::max(maxDelay, firstDelay)), m_window(window) {}

unsigned LoginThrottle::count(Counts& counts, const std::string& key, Clock::time_point now) {
  Counts::iterator it = counts.find(key);
  if (it == counts.end()) return 0;
  // The window runs from the first failure and later ones do not extend it, so an entry ends even
  // while failures go on.
  if (now - it->second.first >= m_window) {
    counts.erase(it);
    return 0;
  }
  return it->second.failures;
}

unsigned LoginThrottle::countFailure(Counts& counts, const std::string& key, Clock::time_point now) {
  if (count(counts, key, now) == 0) {
    // count() has erased an outdated entry by now, so zero means the key is absent and the
    // insertion below needs room for one more.
    if (counts.size() >= kMaxEntries) makeRoom(counts, now);
    Count& fresh = counts[key];
    fresh.failures = 0;
    fresh.first = now;
  }
  Count& c = counts[key];
  if (c.failures < 64) ++c.failures;  // the delay is capped long before
  c.last = now;
  return c.failures;
}

void LoginThrottle::makeRoom(Counts& counts, Clock::time_point now) {
  for (Counts::iterator it = counts.begin(); it != counts.end();) {
    if (now - it->second.first >= m_window)
      it = counts.erase(it);
    else
      ++it;
  }
  if (counts.size() < kMaxEntries) return;
  Counts::iterator oldest = counts.begin();
  for (Counts::iterator it = counts.begin(); it != counts.end(); ++it)
    if (it->second.last < oldest->second.last) oldest = it;
  counts.erase(oldest);
}

std::chrono::milliseconds LoginThrottle::failed(const std::string& user, const std::string& address,
                                                Clock::time_point now) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const unsigned byUser = countFailure(m_users, user, now);
  const unsigned byAddress = countFailure(m_addresses, address, now);
  const unsigned failures = std::max(byUser, byAddress);
  if (failures < 2) return std::chrono::milliseconds(0);
  std::chrono::milliseconds delay = m_firstDelay;
  // With a first delay of 1 s and a cap of 10 s, 2 failures give 1 s, 3 give 2 s and 5 give 8 s; 6
  // reach 16 s, cut to 10 s below.
  for (unsigned i = 2; i < failures && delay < m_maxDelay; ++i) delay *= 2;
  return std::min(delay, m_maxDelay);
}

void LoginThrottle::succeeded(const std::string& user, const std::string& address) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_users.erase(user);
  m_addresses.erase(address);
}

unsigned LoginThrottle::failuresOfUser(const std::string& user, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return count(m_users, user, now);
}

unsigned LoginThrottle::failuresOfAddress(const std::string& address, Clock::time_point now) {
  std::lock_guard<std::mutex> lock(m_mutex);
  return count(m_addresses, address, now);
}

}  // namespace CimXml
}  // namespace ZARN
