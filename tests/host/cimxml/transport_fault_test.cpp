// zarn-cimd against clients that misbehave on purpose, on loopback: many
// that send their headers a byte at a time or not at all, a body shorter
// than its Content-Length, more connections than the caps allow, and
// SIGTERM while such clients hang on, and one that keeps guessing a
// password. Normal requests keep being answered, the deadlines count from
// the first byte, guesses are answered later and later, and the host stops
// in time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "RawConnection.h"
#include "support/TempDir.h"

using namespace cimd_test;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kEnumerate = intrinsicCall(
    "EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_SchedulerService\"/></IPARAMVALUE>");

// One whole request on a connection of its own, answered within `limit`.
bool answeredWithin(int port, std::chrono::milliseconds limit) {
  RawConnection c(port);
  std::string text = cimRequestHead(kEnumerate.size()) + kEnumerate;
  text.replace(text.find("Host:"), 0, "Connection: close\r\n");
  std::string answer;
  return c.send(text) && c.closedWithin(limit, &answer) && answer.compare(0, 15, "HTTP/1.1 200 OK") == 0 &&
         answer.find("</CIM>") != std::string::npos;
}

std::string root(const char* name) { return std::string(std::getenv("ZARN_ROOT")) + "/" + name; }

// Two workers only, so each client that could hold one would show.
TEST(TransportFaults, SlowAndIdleClientsCostNoWorker) {
  const std::string r = root("transport-flood");
  layOutRoot(r);
  CimdProcess host(r, {{"authentication", "none"},
                       {"threads", "2"},
                       {"header_timeout", "2"},
                       {"request_timeout", "4"},
                       {"max_connections_per_address", "1000"}});
  ASSERT_TRUE(host.running()) << host.log();
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < 200; ++i) {
    slow.emplace_back(new RawConnection(host.port()));
    ASSERT_TRUE(slow.back()->connected());
    if (i % 2 == 0) slow.back()->send("POST /cimom HTTP/1.1\r\nHo");  // half of the headers, nothing more
  }
  // Complete headers, a body that never comes: each is a request in
  // progress, yet none holds a worker.
  std::vector<std::unique_ptr<RawConnection>> shortBodies;
  for (int i = 0; i < 4; ++i) {
    shortBodies.emplace_back(new RawConnection(host.port()));
    ASSERT_TRUE(shortBodies.back()->send(cimRequestHead(kEnumerate.size()) + kEnumerate.substr(0, 20)));
  }
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(answeredWithin(host.port(), std::chrono::seconds(10)));

  // A byte every 200 ms does not push the header deadline on.
  RawConnection dribbler(host.port());
  const Clock::time_point start = Clock::now();
  const std::string head = cimRequestHead(kEnumerate.size());
  bool closed = false;
  for (std::size_t i = 0; i < head.size() && !closed; ++i) {
    dribbler.send(head.substr(i, 1));
    closed = dribbler.closedWithin(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(4));
  // The request deadline ends the short bodies as well.
  for (auto& c : shortBodies) EXPECT_TRUE(c->closedWithin(std::chrono::seconds(6)));
  EXPECT_TRUE(answeredWithin(host.port(), std::chrono::seconds(10)));
}

// One request with Basic credentials (base64 of "user:password") on a
// connection of its own from `from`: how long its answer took, and the answer.
std::chrono::milliseconds loginTime(int port, const char* from, const std::string& credentials,
                                    std::string* answer) {
  answer->clear();
  RawConnection c(port, from);
  std::string text = cimRequestHead(kEnumerate.size()) + kEnumerate;
  text.replace(text.find("Host:"), 0, "Connection: close\r\nAuthorization: Basic " + credentials + "\r\n");
  const Clock::time_point start = Clock::now();
  if (!c.send(text) || !c.closedWithin(std::chrono::seconds(30), answer)) return std::chrono::milliseconds(-1);
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// With one worker: a guesser's answers wait longer each time, on a timer,
// while another client is served at once; a success starts afresh.
TEST(TransportFaults, RepeatedWrongPasswordsAreAnsweredLaterAndLater) {
  using std::chrono::milliseconds;
  const std::string r = root("transport-throttle");
  layOutRoot(r);
  ASSERT_TRUE(addUser(r + "/users", "alice", "right"));
  ASSERT_TRUE(addUser(r + "/users", "bob", "bobs"));
  CimdProcess host(r, {{"password_file", r + "/users"}, {"threads", "1"}, {"auth_cache_seconds", "0"}});
  ASSERT_TRUE(host.running()) << host.log();
  const std::string aliceWrong = "YWxpY2U6d3Jvbmc=", aliceRight = "YWxpY2U6cmlnaHQ=", bob = "Ym9iOmJvYnM=";
  std::string answer;
  // A first mistake is answered at once, the next after half a second.
  EXPECT_LT(loginTime(host.port(), "127.0.0.2", aliceWrong, &answer), milliseconds(400));
  EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 401"), 0) << answer;
  const milliseconds second = loginTime(host.port(), "127.0.0.2", aliceWrong, &answer);
  EXPECT_GE(second, milliseconds(450));
  EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 401"), 0) << answer;

  // The third waits a second; meanwhile the one worker serves someone else.
  std::thread guesser([&] {
    std::string third;
    EXPECT_GE(loginTime(host.port(), "127.0.0.2", aliceWrong, &third), milliseconds(950));
  });
  std::this_thread::sleep_for(milliseconds(200));
  EXPECT_LT(loginTime(host.port(), "127.0.0.3", bob, &answer), milliseconds(700));
  EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
  guesser.join();
  EXPECT_NE(host.log().find("authentication failed for user 'alice'"), std::string::npos) << host.log();
  EXPECT_NE(host.log().find("answered after 1000 ms"), std::string::npos) << host.log();

  // The right password is not slowed, and afterwards a mistake costs nothing again.
  EXPECT_LT(loginTime(host.port(), "127.0.0.2", aliceRight, &answer), milliseconds(700));
  EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
  EXPECT_LT(loginTime(host.port(), "127.0.0.2", aliceWrong, &answer), milliseconds(400));
}

TEST(TransportFaults, ConnectionsBeyondTheCapsAreClosedAtOnce) {
  const std::string r = root("transport-caps");
  layOutRoot(r);
  CimdProcess host(r, {{"authentication", "none"}, {"max_connections", "4"}, {"max_connections_per_address", "2"}});
  ASSERT_TRUE(host.running()) << host.log();
  RawConnection a1(host.port()), a2(host.port()), b1(host.port(), "127.0.0.2");
  ASSERT_TRUE(a1.connected() && a2.connected() && b1.connected());
  // The host takes connections in turn; let it count these first.
  for (RawConnection* c : {&a1, &a2, &b1}) EXPECT_FALSE(c->closedWithin(std::chrono::milliseconds(100)));

  RawConnection a3(host.port());  // a third from 127.0.0.1
  EXPECT_TRUE(a3.closedWithin(std::chrono::seconds(2)));
  RawConnection c1(host.port(), "127.0.0.3");  // the fourth in all
  EXPECT_FALSE(c1.closedWithin(std::chrono::milliseconds(100)));
  RawConnection d1(host.port(), "127.0.0.4");  // a fifth
  EXPECT_TRUE(d1.closedWithin(std::chrono::seconds(2)));
  const std::string log = host.log();
  EXPECT_NE(log.find("connection from 127.0.0.1 closed: 2 connections open from this address "
                     "(max_connections_per_address 2)"),
            std::string::npos)
      << log;

  // The connections let in are served, and a place freed is taken again.
  ASSERT_TRUE(a1.send(cimRequestHead(kEnumerate.size()) + kEnumerate));
  std::string answer;
  EXPECT_FALSE(a1.closedWithin(std::chrono::milliseconds(500), &answer));
  EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
  b1.send("x\r\n\r\n");  // unreadable: the host answers 400 and closes
  answer.clear();
  EXPECT_TRUE(b1.closedWithin(std::chrono::seconds(2), &answer));
  EXPECT_EQ(answer.compare(0, 24, "HTTP/1.1 400 Bad Request"), 0) << answer;
  b1.closeOwnEnd();
  // The host lets go of b1 once it sees the client's end close; until then
  // a new connection may still be one too many.
  bool admitted = false;
  for (int i = 0; i < 20 && !admitted; ++i) {
    RawConnection d2(host.port(), "127.0.0.4");
    admitted = !d2.closedWithin(std::chrono::milliseconds(100));
  }
  EXPECT_TRUE(admitted);
}

TEST(TransportFaults, StopsWithinSixSecondsWhateverClientsDo) {
  const std::string r = root("transport-stop");
  layOutRoot(r);
  CimdProcess host(r, {{"authentication", "none"}, {"request_timeout", "600"}, {"header_timeout", "600"},
                       {"keep_alive_timeout", "600"}, {"max_connections_per_address", "1000"}});
  ASSERT_TRUE(host.running()) << host.log();
  std::vector<std::unique_ptr<RawConnection>> clients;
  for (int i = 0; i < 60; ++i) {
    clients.emplace_back(new RawConnection(host.port()));
    switch (i % 3) {
      case 0: clients.back()->send("POST /cimom HTTP/1.1\r\n"); break;                        // headers pending
      case 1: clients.back()->send(cimRequestHead(kEnumerate.size()) + "<?xml"); break;         // body pending
      default: clients.back()->send(cimRequestHead(kEnumerate.size()) + kEnumerate); break;  // then idle
    }
  }
  EXPECT_TRUE(answeredWithin(host.port(), std::chrono::seconds(10))) << host.log();
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(host.stop(), 0);
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(6));
}

}  // namespace
