/*
 * Speaks HTTP over a bare socket so that a test controls which bytes go out and when. Received
 * bytes that readAnswer() has not yet returned collect in m_pending, where it looks for a whole
 * answer before reading more. closedWithin() first hands over or drops those bytes, then reads
 * until the connection ends. A negative m_fd means not connected, which send() and readAnswer()
 * check for themselves.
 */
#include "RawConnection.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>

namespace cimd_test {

using Clock = std::chrono::steady_clock;

RawConnection::RawConnection(int port, const char* from) {
  m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in local{};
  local.sin_family = AF_INET;
  inet_pton(AF_INET, from, &local.sin_addr);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<uint16_t>(port));
  inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
  // Binding before connecting fixes the source address; the port left at 0 lets the system pick
  // one.
  if (bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
      connect(m_fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
    close(m_fd);
    m_fd = -1;
  }
}

RawConnection::~RawConnection() { closeOwnEnd(); }

void RawConnection::closeOwnEnd() {
  if (m_fd >= 0) close(m_fd);
  m_fd = -1;
}

bool RawConnection::send(const std::string& text) {
  // MSG_NOSIGNAL turns a write to a closed connection into a false result instead of a SIGPIPE
  // that would end the test program. A partial send also counts as failure.
  return m_fd >= 0 && ::send(m_fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

bool RawConnection::closedWithin(std::chrono::milliseconds limit, std::string* received) {
  const Clock::time_point end = Clock::now() + limit;
  if (received) received->append(m_pending);
  m_pending.clear();
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    if (left <= 0) return false;
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
    // 0 is an orderly close and a negative result an error such as a reset; both count as closed.
    if (n <= 0) return true;
    if (received) received->append(buf, static_cast<std::size_t>(n));
  }
}

HttpAnswer RawConnection::readAnswer(std::chrono::milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  HttpAnswer answer;
  for (;;) {
    // Searching before reading means that a second answer which arrived along with the first is
    // returned without waiting on the socket.
    const std::size_t headEnd = m_pending.find("\r\n\r\n");
    if (headEnd != std::string::npos) {
      HttpAnswer parsed;
      std::size_t lineEnd = m_pending.find("\r\n");
      const std::string statusLine = m_pending.substr(0, lineEnd);
      // In "HTTP/1.1 200 OK" the code starts at offset 9, and the size check makes sure that its
      // three digits are there.
      if (statusLine.size() > 12) parsed.status = std::atoi(statusLine.c_str() + 9);
      std::size_t length = 0;
      // lineEnd marks the line break before the next header. The last header ends where the
      // blank-line mark begins, so lineEnd then equals headEnd and the loop stops.
      while (lineEnd < headEnd) {
        const std::size_t next = m_pending.find("\r\n", lineEnd + 2);
        const std::string line = m_pending.substr(lineEnd + 2, next - lineEnd - 2);
        const std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
          std::string name = line.substr(0, colon);
          // Lower-cased names let the length be found however the host spells it; lookups in the
          // map itself need lower case too.
          for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
          std::string value = line.substr(colon + 1);
          value.erase(0, value.find_first_not_of(' '));
          if (name == "content-length") length = std::strtoul(value.c_str(), nullptr, 10);
          parsed.headers[name] = value;
        }
        lineEnd = next;
      }
      // With part of the body still to come, the head stays in m_pending and is parsed again after
      // the next read. Without a Content-Length the body is taken as empty.
      if (m_pending.size() >= headEnd + 4 + length) {
        parsed.body = m_pending.substr(headEnd + 4, length);
        m_pending.erase(0, headEnd + 4 + length);
        return parsed;
      }
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    // Returns the untouched answer with status -1; bytes of an incomplete answer stay in m_pending
    // for a later call.
    if (left <= 0 || m_fd < 0) return answer;
    pollfd p{m_fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left)) <= 0) continue;
    char buf[4096];
    const ssize_t n = recv(m_fd, buf, sizeof buf, 0);
    if (n <= 0) return answer;
    m_pending.append(buf, static_cast<std::size_t>(n));
  }
}

// The length is written as given and not measured, so a test can announce a body that it sends
// late, in pieces or not at all.
std::string cimRequestHead(std::size_t contentLength, const std::string& method, const std::string& extra) {
  return "POST /cimom HTTP/1.1\r\nHost: 127.0.0.1\r\n" + extra +
         "Content-Type: application/xml\r\nCIMOperation: MethodCall\r\nCIMMethod: " + method +
         "\r\nCIMObject: root/cimv2\r\nContent-Length: " + std::to_string(contentLength) + "\r\n\r\n";
}

}  // namespace cimd_test
