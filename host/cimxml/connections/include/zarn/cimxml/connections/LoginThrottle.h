// Slows down password guessing: a client whose logins keep failing, for one
// user or from one address, waits longer and longer for each answer.
//
// Failures are counted per user name and per client address over a sliding
// window (a minute). The first failure of a window costs nothing, so a typing
// error is answered at once; from the second on the answer waits
// `firstDelay`, doubling with each further failure up to `maxDelay`. The
// count that is higher, the user's or the address's, decides, so neither
// spreading guesses over many users from one address nor over many addresses
// for one user escapes it. A success clears the user's and the address's
// count. The server applies the delay without holding a worker (it answers
// from a timer), so waiting clients cost no more than their connection.
//
// At most kMaxEntries users and as many addresses are tracked; past that the
// entries whose window has passed go first, then the oldest.
#ifndef ZARN_CIMXML_LOGINTHROTTLE_H
#define ZARN_CIMXML_LOGINTHROTTLE_H

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace ZARN {
namespace CimXml {

class LoginThrottle {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t kMaxEntries = 4096;

  explicit LoginThrottle(std::chrono::milliseconds firstDelay = std::chrono::milliseconds(500),
                         std::chrono::milliseconds maxDelay = std::chrono::seconds(16),
                         std::chrono::seconds window = std::chrono::seconds(60));

  // Counts a failed login and returns how long its answer is to wait.
  std::chrono::milliseconds failed(const std::string& user, const std::string& address,
                                   Clock::time_point now = Clock::now());
  // A login succeeded: the user and the address start afresh.
  void succeeded(const std::string& user, const std::string& address);

  // The failures counted now for a user or an address (for logs and tests).
  unsigned failuresOfUser(const std::string& user, Clock::time_point now = Clock::now());
  unsigned failuresOfAddress(const std::string& address, Clock::time_point now = Clock::now());

 private:
  struct Count {
    unsigned failures = 0;
    Clock::time_point first;  // the window runs from the first failure counted
    Clock::time_point last;
  };
  using Counts = std::map<std::string, Count>;

  unsigned count(Counts& counts, const std::string& key, Clock::time_point now);
  unsigned countFailure(Counts& counts, const std::string& key, Clock::time_point now);
  void makeRoom(Counts& counts, Clock::time_point now);

  const std::chrono::milliseconds m_firstDelay;
  const std::chrono::milliseconds m_maxDelay;
  const std::chrono::seconds m_window;
  std::mutex m_mutex;
  Counts m_users;      // m_mutex
  Counts m_addresses;  // m_mutex
};

}  // namespace CimXml
}  // namespace ZARN

#endif
