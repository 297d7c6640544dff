// Loading modules, finding factories and unloading as a broker does.
#include <gtest/gtest.h>

#include "FakeModule.h"

namespace ZARN {
namespace Host {
namespace {

// Registers providers from the fake modules, unloads them again and checks both the broker's
// answers and whether the library is mapped into the process. Registration already loads the
// module and looks up its factories, so load errors surface there. Unloading asks the providers to
// clean up, and one refusal keeps the library. Counters inside a module that stays mapped outlive
// the broker, so the tests compare them with an earlier reading.
TEST(BrokerLoading, ReportsWhyAProviderCannotBeLoaded) {
  // The missing directory comes first: the cases about factories reach the module only if the
  // search goes on to the second one.
  Broker broker({"/nonexistent", fakeProviderDir()});
  struct Case {
    ProviderRegistration reg;
    CMPIrc rc;
    const char* messagePart;
  };
  ProviderRegistration noLib = fakeRegistration("Fake_Provider", "NoSuchModule");
  ProviderRegistration noFactory = fakeRegistration("Nobody_Provider");
  ProviderRegistration broken = fakeRegistration("Broken_Provider");
  broken.method = false;
  ProviderRegistration pathLike = fakeRegistration("Fake_Provider", "../ZarnFakeModule");
  const Case cases[] = {
      {noLib, CMPI_RC_ERR_FAILED, "libNoSuchModule.so not found"},
      {noFactory, CMPI_RC_ERR_NOT_FOUND, "Nobody_Provider_Create_InstanceMI"},
      {broken, CMPI_RC_ERR_FAILED, "broken on purpose"},
      {pathLike, CMPI_RC_ERR_INVALID_PARAMETER, "invalid module location"},
  };
  for (const Case& c : cases) {
    CimStatus st = broker.registerProvider(c.reg);
    EXPECT_EQ(st.rc, c.rc) << c.reg.providerName << " " << c.reg.location;
    EXPECT_NE(st.message.find(c.messagePart), std::string::npos) << st.message;
  }
  // A failed registration serves nothing.
  EXPECT_EQ(broker.enumerateInstances(CallContext(), fakeClass()).status.rc,
            CMPI_RC_ERR_INVALID_CLASS);
}

TEST(BrokerLoading, UnloadClosesTheLibraryWhenCleanupAgrees) {
  Broker broker({fakeProviderDir()});
  // ZarnPlainModule is used here because ZarnFakeModule may still be mapped from a test whose
  // provider refused to unload; a library mapped beforehand would spoil the check after the
  // unload.
  ASSERT_FALSE(isMapped("ZarnPlainModule"));
  ASSERT_TRUE(broker.registerProvider(fakeRegistration("Fake_Provider", "ZarnPlainModule")).ok());
  EXPECT_TRUE(broker.isModuleLoaded("ZarnPlainModule"));
  EXPECT_TRUE(isMapped("ZarnPlainModule"));

  EXPECT_TRUE(broker.unloadModule("ZarnPlainModule").ok());
  EXPECT_FALSE(broker.isModuleLoaded("ZarnPlainModule"));
  EXPECT_FALSE(isMapped("ZarnPlainModule"));
  EXPECT_EQ(broker.enumerateInstances(CallContext(), fakeClass()).status.rc,
            CMPI_RC_ERR_INVALID_CLASS);
  EXPECT_EQ(broker.unloadModule("ZarnPlainModule").rc, CMPI_RC_ERR_NOT_FOUND);
}

TEST(BrokerLoading, CleanupThatRefusesKeepsTheModule) {
  struct Case {
    const char* provider;
    CMPIrc answer;
  };
  for (const Case& c : {Case{"Sticky_Provider", CMPI_RC_DO_NOT_UNLOAD},
                        Case{"Forever_Provider", CMPI_RC_NEVER_UNLOAD}}) {
    Broker broker({fakeProviderDir()});
    ASSERT_TRUE(broker.registerProvider(fakeRegistration(c.provider)).ok());
    // The library stays mapped from one case to the next, so the count need not start at zero.
    const int before = moduleHook("ZarnFakeModule", "fake_provider_cleanups");

    EXPECT_EQ(broker.unloadModule("ZarnFakeModule").rc, c.answer) << c.provider;
    // One unload makes two cleanup calls; a round cut short after the first would give before + 1.
    EXPECT_EQ(moduleHook("ZarnFakeModule", "fake_provider_cleanups"), before + 2);
    EXPECT_EQ(moduleHook("ZarnFakeModule", "fake_provider_last_terminating"), 0);
    EXPECT_TRUE(broker.isModuleLoaded("ZarnFakeModule"));
    // Still in service.
    EXPECT_TRUE(broker.invokeMethod(CallContext(), fakeClass(), "WhereAmI").ok());

    // Shutdown reaches the provider with the terminating flag set, where the unload above passed
    // 0. The hook can be read afterwards only because the library is still mapped; otherwise
    // moduleHook would return -100.
    broker.shutdown();
    EXPECT_EQ(moduleHook("ZarnFakeModule", "fake_provider_last_terminating"), 1);
    EXPECT_TRUE(isMapped("ZarnFakeModule")) << "a refusing module must stay mapped";
  }
}

TEST(BrokerLoading, NeverUnloadIsNotAskedAgain) {
  Broker broker({fakeProviderDir()});
  ASSERT_TRUE(broker.registerProvider(fakeRegistration("Forever_Provider")).ok());
  ASSERT_EQ(broker.unloadModule("ZarnFakeModule").rc, CMPI_RC_NEVER_UNLOAD);
  // Read after the first refusal, so an unchanged count shows that the second unload got its
  // answer without another call to the provider's cleanup.
  const int before = moduleHook("ZarnFakeModule", "fake_provider_cleanups");
  EXPECT_EQ(broker.unloadModule("ZarnFakeModule").rc, CMPI_RC_NEVER_UNLOAD);
  EXPECT_EQ(moduleHook("ZarnFakeModule", "fake_provider_cleanups"), before);
}

TEST(BrokerLoading, OneProviderPerClassAndNamespace) {
  Broker broker({fakeProviderDir()});
  ASSERT_TRUE(broker.registerProvider(fakeRegistration()).ok());
  EXPECT_TRUE(broker.registerProvider(fakeRegistration()).ok()) << "the same registration again";
  // A different provider for a class and namespace already taken is turned away; under root/other
  // below, the same class is free.
  EXPECT_EQ(broker.registerProvider(fakeRegistration("Sticky_Provider")).rc,
            CMPI_RC_ERR_ALREADY_EXISTS);
  ProviderRegistration elsewhere = fakeRegistration("Sticky_Provider");
  elsewhere.nameSpaces = {"root/other"};
  EXPECT_TRUE(broker.registerProvider(elsewhere).ok());
  RequestResult here = broker.enumerateInstanceNames(CallContext(), fakeClass());
  RequestResult there =
      broker.enumerateInstanceNames(CallContext(), CimObjectPath("root/other", "Fake_Thing"));
  EXPECT_TRUE(here.ok());
  EXPECT_TRUE(there.ok());
  // The path carries the namespace of the request. at() turns an empty result into an exception
  // instead of undefined behaviour.
  EXPECT_EQ(there.paths.at(0).nameSpace(), "root/other");
}

TEST(BrokerLoading, ProvidersOfOneModuleShareTheLibrary) {
  Broker broker({fakeProviderDir()});
  ProviderRegistration second = fakeRegistration("Sticky_Provider");
  second.className = "Fake_Other";
  ASSERT_TRUE(broker.registerProvider(fakeRegistration()).ok());
  ASSERT_TRUE(broker.registerProvider(second).ok());
  EXPECT_TRUE(broker.invokeMethod(CallContext(), CimObjectPath("root/cimv2", "Fake_Other"), "WhereAmI").ok());
  // One provider refusing keeps the whole library.
  EXPECT_EQ(broker.unloadModule("ZarnFakeModule").rc, CMPI_RC_DO_NOT_UNLOAD);
  EXPECT_TRUE(broker.isModuleLoaded("ZarnFakeModule"));
  // The class is still routed although its provider has cleaned up, hence a failure here and not
  // the CMPI_RC_ERR_INVALID_CLASS that follows a full unload.
  EXPECT_EQ(broker.invokeMethod(CallContext(), fakeClass(), "WhereAmI").status.rc,
            CMPI_RC_ERR_FAILED)
      << "the provider that agreed to unload is gone";
  EXPECT_TRUE(broker.invokeMethod(CallContext(), CimObjectPath("root/cimv2", "Fake_Other"), "WhereAmI").ok());
}

}  // namespace
}  // namespace Host
}  // namespace ZARN
