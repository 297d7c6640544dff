// Requests that follow one another on a keep-alive connection: the worker
// that answered one may read the next itself, so every way the next can
// arrive (whole, two at once, in pieces, refused, waiting for "100
// Continue", unreadable) must still get its answer, and a connection that
// keeps sending must not keep the host's only worker from anyone else.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "RawConnection.h"

using namespace cimd_test;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kEnumerate = intrinsicCall(
    "EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_SchedulerService\"/></IPARAMVALUE>");
const std::string kRequest = cimRequestHead(kEnumerate.size()) + kEnumerate;
// Only a hang waits this long for an answer.
const std::chrono::seconds kWait(60);

std::string root(const char* name) { return std::string(std::getenv("ZARN_ROOT")) + "/" + name; }

bool isEnumeration(const HttpAnswer& a) {
  return a.status == 200 && a.body.find("CLASSNAME=\"ZARN_SchedulerService\"") != std::string::npos;
}

class KeepAlive : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string r = root("keep-alive");
    layOutRoot(r);
    // One worker: whatever it does between requests shows. Connections
    // are not ended after a number of requests, which would let others in.
    host.reset(new CimdProcess(r, {{"authentication", "none"}, {"threads", "1"}, {"keep_alive_requests", "100000"}}));
    ASSERT_TRUE(host->running()) << host->log();
  }
  std::unique_ptr<CimdProcess> host;
};

TEST_F(KeepAlive, EveryWayTheNextRequestArrivesIsAnswered) {
  RawConnection c(host->port());
  ASSERT_TRUE(c.send(kRequest));
  ASSERT_TRUE(isEnumeration(c.readAnswer(kWait)));

  // Two at once: two answers, in order.
  ASSERT_TRUE(c.send(kRequest + kRequest));
  EXPECT_TRUE(isEnumeration(c.readAnswer(kWait)));
  EXPECT_TRUE(isEnumeration(c.readAnswer(kWait)));

  // Headers, then the body after a pause much longer than a client takes
  // between two requests.
  ASSERT_TRUE(c.send(cimRequestHead(kEnumerate.size())));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ASSERT_TRUE(c.send(kEnumerate));
  EXPECT_TRUE(isEnumeration(c.readAnswer(kWait)));

  // A request refused on its headers alone; the connection goes on.
  ASSERT_TRUE(c.send("GET /cimom HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
  const HttpAnswer refused = c.readAnswer(kWait);
  EXPECT_EQ(refused.status, 405);
  EXPECT_EQ(refused.header("Allow"), "POST");
  ASSERT_TRUE(c.send(kRequest));
  EXPECT_TRUE(isEnumeration(c.readAnswer(kWait)));

  // A client that waits for "100 Continue" gets it before it sends the
  // body (a client gives up waiting after a second or so and sends it
  // anyway; this one would wait for minutes).
  ASSERT_TRUE(c.send(cimRequestHead(kEnumerate.size(), "EnumerateInstances", "Expect: 100-continue\r\n")));
  const HttpAnswer go = c.readAnswer(kWait);
  EXPECT_EQ(go.status, 100);
  ASSERT_TRUE(c.send(kEnumerate));
  EXPECT_TRUE(isEnumeration(c.readAnswer(kWait)));

  // An unreadable request: 400, and the connection ends.
  ASSERT_TRUE(c.send("this is not HTTP\r\n\r\n"));
  EXPECT_EQ(c.readAnswer(kWait).status, 400);
  EXPECT_TRUE(c.closedWithin(kWait));
}

TEST_F(KeepAlive, AnHttp10RequestEndsItsConnection) {
  RawConnection c(host->port());
  ASSERT_TRUE(c.send(kRequest));
  ASSERT_TRUE(isEnumeration(c.readAnswer(kWait)));
  std::string old = kRequest;
  old.replace(old.find("HTTP/1.1"), 8, "HTTP/1.0");
  ASSERT_TRUE(c.send(old));
  EXPECT_TRUE(isEnumeration(c.readAnswer(kWait)));
  EXPECT_TRUE(c.closedWithin(kWait));
}

TEST_F(KeepAlive, ABusyConnectionLeavesTheOnlyWorkerToOthers) {
  // A client that sends its next request the moment it has an answer, and
  // goes on until the other client is done: a worker that stayed with it
  // would never answer the other.
  std::atomic<bool> busy{true};
  std::atomic<int> busyAnswers{0};
  std::atomic<bool> busyFailed{false};
  std::thread eager([&] {
    RawConnection c(host->port());
    while (busy) {
      if (!c.send(kRequest) || !isEnumeration(c.readAnswer(kWait))) {
        busyFailed = true;
        break;
      }
      ++busyAnswers;
    }
  });
  const Clock::time_point end = Clock::now() + kWait;
  while (busyAnswers < 20 && !busyFailed && Clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));

  RawConnection other(host->port(), "127.0.0.2");
  bool answered = busyAnswers >= 20;
  for (int i = 0; i < 10 && answered; ++i) answered = other.send(kRequest) && isEnumeration(other.readAnswer(kWait));
  // The busy client was served all the while.
  const bool busyWentOn = !busyFailed;
  busy = false;
  eager.join();
  EXPECT_TRUE(answered) << busyAnswers << " answers to the busy client";
  EXPECT_TRUE(busyWentOn);
}

}  // namespace
