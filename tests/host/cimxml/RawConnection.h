// A raw TCP connection to the host from a chosen loopback address, for
// requests sent exactly as a test lays them out: a byte at a time, two at
// once, headers without their body.
#ifndef ZARN_TESTS_HOST_CIMXML_RAWCONNECTION_H
#define ZARN_TESTS_HOST_CIMXML_RAWCONNECTION_H

#include <chrono>
#include <string>

#include "CimPost.h"

namespace cimd_test {

class RawConnection {
 public:
  explicit RawConnection(int port, const char* from = "127.0.0.1");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return m_fd >= 0; }
  void closeOwnEnd();
  bool send(const std::string& text);
  // Reads until the host closes the connection or the time is up; true when
  // it closed.
  bool closedWithin(std::chrono::milliseconds limit, std::string* received = nullptr);
  // Reads one answer (status line, headers, a Content-Length body); its
  // status is -1 when none came whole within `limit`. What follows it stays
  // for the next call.
  HttpAnswer readAnswer(std::chrono::milliseconds limit);

 private:
  int m_fd = -1;
  std::string m_pending;
};

// The head of a POST to /cimom for an operation in root/cimv2, with
// `extra` header lines (each ending in \r\n) after the Host line.
std::string cimRequestHead(std::size_t contentLength, const std::string& method = "EnumerateInstances",
                           const std::string& extra = "");

}  // namespace cimd_test

#endif
