#include "LoopDetached.h"

#include <unistd.h>

namespace ZARN {
namespace CimXml {

LoopDetached::LoopDetached(boost::asio::ip::tcp::socket& socket) : m_socket(socket) {
  boost::system::error_code ec;
  m_protocol = socket.local_endpoint(ec).protocol();
  if (!ec) m_fd = socket.release(ec);
  if (ec) m_fd = -1;
}

LoopDetached::~LoopDetached() {
  if (m_fd < 0) return;
  boost::system::error_code ec;
  m_socket.assign(m_protocol, m_fd, ec);
  if (!ec) m_socket.non_blocking(true, ec);
  // The loop then finds a closed socket and ends the connection.
  if (ec) ::close(m_fd);
}

}  // namespace CimXml
}  // namespace ZARN
