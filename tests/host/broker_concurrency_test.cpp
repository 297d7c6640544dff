// Requests from several threads at once, each with its own context: no
// request may see another's principal, arguments or results.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "FakeModule.h"

namespace ZARN {
namespace Host {
namespace {

// Eight workers send fifty rounds of requests through one shared broker while another thread keeps
// registering classes, and an answer that does not carry the worker's own user or mark is counted
// as a failure. The threads only raise an atomic counter; the single expectation on it runs after
// they are joined.
TEST(BrokerConcurrency, ParallelRequestsKeepTheirOwnContextAndResults) {
  Broker broker({fakeProviderDir()});
  ASSERT_TRUE(broker.registerProvider(fakeRegistration()).ok());
  constexpr int kThreads = 8;
  constexpr int kRounds = 50;
  std::atomic<int> failures{0};
  std::atomic<bool> stop{false};

  // Registrations change the routing table while requests run.
  std::thread registrar([&] {
    for (int i = 0; !stop.load(); ++i) {
      ProviderRegistration reg = fakeRegistration();
      // From the fifth turn on the names repeat, so registering the same thing again must succeed
      // as well.
      reg.className = "Fake_Extra" + std::to_string(i % 4);
      if (!broker.registerProvider(reg).ok()) ++failures;
      std::this_thread::yield();
    }
  });

  std::vector<std::thread> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.emplace_back([&, t] {
      const std::string user = "user" + std::to_string(t);
      const CallContext ctx = CallContext::forUser(user);
      for (int i = 0; i < kRounds; ++i) {
        MethodResult who = broker.invokeMethod(ctx, fakeClass(), "WhoAmI");
        if (who.returnValue != CimValue::string("user:" + user)) ++failures;

        // Unique per thread and round while kRounds stays at or below 1000: thread 3 in round 7
        // sends 3007, so an echo meant for another request cannot match.
        const CimValue mark = CimValue::uint32(static_cast<CMPIUint32>(t * 1000 + i));
        MethodResult echo = broker.invokeMethod(ctx, fakeClass(), "Echo", {{"Mark", mark}});
        if (echo.outArg("Mark") == nullptr || *echo.outArg("Mark") != mark) ++failures;

        RequestResult all = broker.enumerateInstances(ctx, fakeClass());
        if (all.instances.size() != 2) {
          ++failures;
        } else if (*all.instances[1].get("Principal") != CimValue::string(user)) {
          ++failures;
        }
      }
    });
  }
  // Workers are joined first so that registrations go on until the last request is done; stop must
  // be set before the registrar's join, or its loop would never end.
  for (std::thread& w : workers) w.join();
  stop = true;
  registrar.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace Host
}  // namespace ZARN
