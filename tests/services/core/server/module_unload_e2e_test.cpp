// Whether the broker may unload the module: whichever provider it loads
// first brings up the scheduler, whose thread runs module code, so an idle
// module is never let go. In a binary of its own, because the decision holds
// for the rest of the process.
#include <gtest/gtest.h>

#include "ModuleBroker.h"

namespace {

TEST(ModuleUnload, RefusedWhicheverProviderLoadedFirst) {
  ZARN::Host::Broker broker({zarn_test::moduleDirectory()});

  ASSERT_TRUE(zarn_test::registerProvider(broker, "ZARN_Authentication").ok());
  ZARN::Host::CimStatus st = broker.unloadModule(zarn_test::kModuleLocation);
  EXPECT_EQ(st.rc, CMPI_RC_DO_NOT_UNLOAD) << st.message;
  EXPECT_TRUE(broker.isModuleLoaded(zarn_test::kModuleLocation));

  ASSERT_TRUE(zarn_test::registerProvider(broker, "ZARN_ScheduledJob").ok());
  st = broker.unloadModule(zarn_test::kModuleLocation);
  EXPECT_EQ(st.rc, CMPI_RC_DO_NOT_UNLOAD) << st.message;
  EXPECT_TRUE(broker.isModuleLoaded(zarn_test::kModuleLocation));

  // Still in service after the refusals.
  ZARN::Host::RequestResult r = broker.enumerateInstances(
      ZARN::Host::CallContext::forUser("alice"), zarn_test::classPath("ZARN_ScheduledJob"));
  EXPECT_TRUE(r.ok()) << r.status.message;
}

}  // namespace
