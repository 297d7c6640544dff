// A loopback port nothing listens on: taken from the system and given back,
// for a host that is to be down or to come up later.
#ifndef ZARN_TESTS_HOST_CIMXML_FREEPORT_H
#define ZARN_TESTS_HOST_CIMXML_FREEPORT_H

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace cimd_test {

inline int freePort() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t n = sizeof a;
  bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
  getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
  close(s);
  return ntohs(a.sin_port);
}

}  // namespace cimd_test

#endif
