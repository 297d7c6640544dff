// A plain connection's socket taken out of its I/O loop's event poll for as
// long as this lives, so that a worker can wait on it without the loop
// waking for every byte that arrives; put back as it was (non-blocking)
// when it ends.
#ifndef ZARN_CIMXML_LOOPDETACHED_H
#define ZARN_CIMXML_LOOPDETACHED_H

#include <boost/asio/ip/tcp.hpp>

namespace ZARN {
namespace CimXml {

class LoopDetached {
 public:
  explicit LoopDetached(boost::asio::ip::tcp::socket& socket);
  ~LoopDetached();
  LoopDetached(const LoopDetached&) = delete;
  LoopDetached& operator=(const LoopDetached&) = delete;

  // false when the socket could not be taken out: leave it to the loop.
  bool ok() const { return m_fd >= 0; }
  int fd() const { return m_fd; }

 private:
  boost::asio::ip::tcp::socket& m_socket;
  boost::asio::ip::tcp m_protocol = boost::asio::ip::tcp::v4();
  int m_fd = -1;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_LOOPDETACHED_H
