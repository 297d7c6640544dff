// zarn-cimd against clients that misbehave on purpose, on loopback: many
// that send their headers a byte at a time or not at all, a body shorter
// than its Content-Length, more connections than the caps allow, and
// SIGTERM while such clients hang on, and one that keeps guessing a
// password. Normal requests keep being answered, the deadlines count from
// the first byte, guesses are answered later and later, and the host stops
// in time.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <iterator>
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

// Waits for whatever a test waits for on the host; only a hang reaches it.
const std::chrono::seconds kHang(60);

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
                       {"keep_alive_timeout", "600"},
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
  // Were a worker held by each, these would wait behind 200 deadlines.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(answeredWithin(host.port(), kHang));

  // A byte every 200 ms or more does not push the header deadline on: the
  // host closes before the head is complete (which takes over 30 s).
  RawConnection dribbler(host.port());
  const std::string head = cimRequestHead(kEnumerate.size());
  ASSERT_GT(head.size(), 150u);
  std::size_t sent = 0;
  bool closed = false;
  for (; sent < head.size() && !closed; ++sent) {
    dribbler.send(head.substr(sent, 1));
    closed = dribbler.closedWithin(std::chrono::milliseconds(200));
  }
  EXPECT_TRUE(closed);
  EXPECT_LT(sent, head.size());
  // The request deadline ends the short bodies as well; nothing else would
  // within the cap.
  const Clock::time_point end = Clock::now() + kHang;
  for (auto& c : shortBodies)
    EXPECT_TRUE(c->closedWithin(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now())));
  EXPECT_TRUE(answeredWithin(host.port(), kHang));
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
  if (!c.send(text) || !c.closedWithin(kHang, answer)) return std::chrono::milliseconds(-1);
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
}

// The delay the host gave each failed login of `user`, in the order of its
// log: "answered after N ms" as N, a failure answered at once as 0.
std::vector<long> loginDelays(const std::string& log, const std::string& user) {
  std::vector<long> delays;
  const std::string failed = "authentication failed for user '" + user + "'";
  for (std::string::size_type at = 0; (at = log.find(failed, at)) != std::string::npos; at += failed.size()) {
    const std::string line = log.substr(at, log.find('\n', at) - at);
    const std::string::size_type after = line.find("; answered after ");
    delays.push_back(after == std::string::npos ? 0 : std::atol(line.c_str() + after + 17));
  }
  return delays;
}

// With one worker: a guesser's answers wait longer each time, on a timer,
// while another client is served; a success starts afresh. The host's log
// says what each delay was; the answers show that they were kept, and that
// the one worker served someone else meanwhile.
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
  // A first mistake is answered at once, then the waits double.
  const long delays[] = {0, 500, 1000, 2000};
  for (long delay : delays) {
    EXPECT_GE(loginTime(host.port(), "127.0.0.2", aliceWrong, &answer), milliseconds(delay));
    EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 401"), 0) << answer;
  }
  EXPECT_EQ(loginDelays(host.log(), "alice"), std::vector<long>(std::begin(delays), std::end(delays))) << host.log();

  // The fifth waits four seconds; once the host has said so, the one worker
  // serves someone else long before that answer goes out.
  std::atomic<bool> guessAnswered{false};
  std::thread guesser([&] {
    std::string fifth;
    EXPECT_GE(loginTime(host.port(), "127.0.0.2", aliceWrong, &fifth), milliseconds(4000));
    EXPECT_EQ(fifth.compare(0, 12, "HTTP/1.1 401"), 0) << fifth;
    guessAnswered = true;
  });
  const Clock::time_point end = Clock::now() + kHang;
  while (loginDelays(host.log(), "alice").size() < 5 && Clock::now() < end)
    std::this_thread::sleep_for(milliseconds(10));
  EXPECT_GE(loginTime(host.port(), "127.0.0.3", bob, &answer), milliseconds(0));
  EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
  EXPECT_FALSE(guessAnswered) << "the other client waited for the guesser's answer";
  guesser.join();
  EXPECT_EQ(loginDelays(host.log(), "alice").back(), 4000) << host.log();

  // The right password is never slowed, and afterwards a mistake costs
  // nothing again.
  EXPECT_GE(loginTime(host.port(), "127.0.0.2", aliceRight, &answer), milliseconds(0));
  EXPECT_EQ(answer.compare(0, 15, "HTTP/1.1 200 OK"), 0) << answer;
  EXPECT_EQ(loginDelays(host.log(), "alice").size(), 5u) << host.log();
  EXPECT_GE(loginTime(host.port(), "127.0.0.2", aliceWrong, &answer), milliseconds(0));
  EXPECT_EQ(answer.compare(0, 12, "HTTP/1.1 401"), 0) << answer;
  EXPECT_EQ(loginDelays(host.log(), "alice"), (std::vector<long>{0, 500, 1000, 2000, 4000, 0})) << host.log();
}

// Whether the host serves a request on `c`: an answer 200 proves it took
// the connection in; a refused one is closed with no answer at all.
bool served(RawConnection& c) {
  return c.send(cimRequestHead(kEnumerate.size()) + kEnumerate) && c.readAnswer(kHang).status == 200;
}
bool refused(RawConnection& c) {
  c.send(cimRequestHead(kEnumerate.size()) + kEnumerate);  // may find it closed already
  std::string answer;
  return c.closedWithin(kHang, &answer) && answer.empty();
}

TEST(TransportFaults, ConnectionsBeyondTheCapsAreClosedAtOnce) {
  const std::string r = root("transport-caps");
  layOutRoot(r);
  CimdProcess host(r, {{"authentication", "none"},
                       {"max_connections", "4"},
                       {"max_connections_per_address", "2"},
                       {"keep_alive_timeout", "600"}});
  ASSERT_TRUE(host.running()) << host.log();
  // The host takes connections in turn and counts each as it takes it.
  RawConnection a1(host.port()), a2(host.port()), b1(host.port(), "127.0.0.2");
  for (RawConnection* c : {&a1, &a2, &b1}) EXPECT_TRUE(served(*c));

  RawConnection a3(host.port());  // a third from 127.0.0.1
  EXPECT_TRUE(refused(a3));
  RawConnection c1(host.port(), "127.0.0.3");  // the fourth in all
  EXPECT_TRUE(served(c1));
  RawConnection d1(host.port(), "127.0.0.4");  // a fifth
  EXPECT_TRUE(refused(d1));
  const std::string said = "connection from 127.0.0.1 closed: 2 connections open from this address "
                           "(max_connections_per_address 2)";
  const Clock::time_point end = Clock::now() + kHang;
  while (host.log().find(said) == std::string::npos && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_NE(host.log().find(said), std::string::npos) << host.log();

  // The connections let in are served again, and a place freed is taken again.
  EXPECT_TRUE(served(a1));
  b1.send("x\r\n\r\n");  // unreadable: the host answers 400 and closes
  std::string answer;
  EXPECT_TRUE(b1.closedWithin(kHang, &answer));
  EXPECT_EQ(answer.compare(0, 24, "HTTP/1.1 400 Bad Request"), 0) << answer;
  b1.closeOwnEnd();
  // The host lets go of b1 once it sees the client's end close; until then
  // a new connection may still be one too many.
  bool admitted = false;
  while (!admitted && Clock::now() < end + kHang) {
    RawConnection d2(host.port(), "127.0.0.4");
    admitted = served(d2);
    if (!admitted) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(admitted);
}

// However long the clients' own deadlines, the host stops after its grace
// (5 s), not theirs (600 s).
TEST(TransportFaults, StopsWithoutWaitingForItsClients) {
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
  EXPECT_TRUE(answeredWithin(host.port(), kHang)) << host.log();
  EXPECT_EQ(host.stop(), 0);  // it ended by itself, long before the clients' deadlines
}

}  // namespace
