// Broker threads call the module at the same time: the registration
// procedures and the adapter's per-provider state must hold up. Run under
// ThreadSanitizer in CI.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "ModuleBroker.h"

namespace {

using ZARN::Host::CallContext;
using ZARN::Host::CimValue;

TEST(ModuleConcurrency, RequestsFromManyThreads) {
  zarn_test::allowJobUsers("user0 user1 user2 user3 user4 user5 user6 user7");
  ZARN::Host::Broker broker({zarn_test::moduleDirectory()});
  for (const char* cls : {"ZARN_ScheduledJob", "ZARN_SchedulerService", "ZARN_Authentication"})
    ASSERT_TRUE(zarn_test::registerProvider(broker, cls).ok()) << cls;

  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      CallContext ctx = CallContext::forUser("user" + std::to_string(t));
      for (int i = 0; i < 100; ++i) {
        ZARN::Host::RequestResult listed =
            broker.enumerateInstances(ctx, zarn_test::classPath("ZARN_SchedulerService"));
        if (!listed.ok() || listed.instances.size() != 1) ++failures;
        // Refused for want of an object path: nothing is scheduled.
        ZARN::Host::MethodResult created =
            broker.invokeMethod(ctx, zarn_test::classPath("ZARN_ScheduledJob"), "create",
                                {{"MethodName", CimValue::string("StopService")}});
        if (!created.ok() || created.returnValue != CimValue::uint32(1)) ++failures;
        ZARN::Host::MethodResult unknown =
            broker.invokeMethod(ctx, zarn_test::classPath("ZARN_Authentication"), "KillJob");
        if (unknown.status.rc != CMPI_RC_ERR_METHOD_NOT_FOUND) ++failures;
      }
    });
  }
  for (std::thread& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
