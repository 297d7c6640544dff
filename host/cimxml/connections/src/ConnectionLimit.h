// How many connections are open, in all and per client address, against
// the host's caps. admit() and release() pair up per connection; both may
// be called from any thread.
#ifndef ZARN_CIMXML_CONNECTIONLIMIT_H
#define ZARN_CIMXML_CONNECTIONLIMIT_H

#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace ZARN {
namespace CimXml {

class ConnectionLimit {
 public:
  ConnectionLimit(std::size_t total, std::size_t perAddress) : m_total(total), m_perAddress(perAddress) {}

  // False, with the cap that was reached in `why`, when the connection
  // must be closed; then release() is not called for it.
  bool admit(const std::string& address, std::string* why);
  void release(const std::string& address);

  std::size_t open() const;

 private:
  const std::size_t m_total;
  const std::size_t m_perAddress;
  mutable std::mutex m_mutex;
  std::size_t m_open = 0;
  std::unordered_map<std::string, std::size_t> m_byAddress;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CONNECTIONLIMIT_H
