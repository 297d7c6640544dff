// Indications through the in-house broker: filters reach the indication
// providers of the class or of the classes below a base, enable and disable
// follow the first and the last filter, and what a provider delivers from a
// thread of its own (attached to the broker) arrives at the sink converted.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>
#include <vector>

#include "FakeModule.h"

namespace ZARN {
namespace Host {
namespace {

std::string indicationLog() {
  const std::string file = std::string(fakeProviderDir()) + "/libZarnFakeModule.so";
  void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return "<not mapped>";
  auto fn = reinterpret_cast<const char* (*)()>(dlsym(handle, "fake_indication_log"));
  std::string log = fn != nullptr ? fn() : "<no hook>";
  dlclose(handle);
  return log;
}

ProviderRegistration indicationRegistration(const std::string& cls) {
  ProviderRegistration reg = fakeRegistration();
  reg.className = cls;
  reg.instance = reg.method = false;
  reg.indication = true;
  return reg;
}

const char kQuery[] = "SELECT * FROM CIM_InstIndication";

class BrokerIndications : public FakeModuleTest {
 protected:
  void SetUp() override {
    FakeModuleTest::SetUp();
    for (const char* cls : {"CIM_InstCreation", "CIM_InstDeletion"}) {
      ASSERT_TRUE(broker.registerProvider(indicationRegistration(cls)).ok());
    }
    indicationLog();
  }
};

TEST_F(BrokerIndications, FiltersOnABaseReachTheServedClassesAndEnableFollowsTheFirstAndLast) {
  const CallContext alice = CallContext::forUser("alice");
  ASSERT_TRUE(broker.activateFilter(alice, "root/cimv2", "CIM_InstIndication", kQuery, "WQL").ok());
  EXPECT_EQ(indicationLog(),
            "authorize CIM_InstCreation alice SELECT * FROM CIM_InstIndication\n"
            "activate CIM_InstCreation CIM_InstCreation first\n"
            "enable\n"
            "authorize CIM_InstDeletion alice SELECT * FROM CIM_InstIndication\n"
            "activate CIM_InstDeletion CIM_InstDeletion\n");
  const std::string second = "SELECT * FROM CIM_InstDeletion";
  ASSERT_TRUE(broker.activateFilter(alice, "root/cimv2", "CIM_InstDeletion", second, "WQL").ok());
  EXPECT_EQ(indicationLog(),
            "authorize CIM_InstDeletion alice SELECT * FROM CIM_InstDeletion\n"
            "activate CIM_InstDeletion CIM_InstDeletion\n");

  ASSERT_TRUE(broker.deactivateFilter(alice, "root/cimv2", "CIM_InstIndication", kQuery, "WQL").ok());
  EXPECT_EQ(indicationLog(), "deactivate CIM_InstCreation\ndeactivate CIM_InstDeletion\n");
  EXPECT_EQ(broker.deactivateFilter(alice, "root/cimv2", "CIM_InstIndication", kQuery, "WQL").rc,
            CMPI_RC_ERR_NOT_FOUND);
  ASSERT_TRUE(broker.deactivateFilter(alice, "root/cimv2", "CIM_InstDeletion", second, "WQL").ok());
  EXPECT_EQ(indicationLog(), "deactivate CIM_InstDeletion last\ndisable\n");
}

TEST_F(BrokerIndications, RefusalsAreAnsweredAndNotCounted) {
  const CallContext mallory = CallContext::forUser("mallory");
  EXPECT_EQ(broker.activateFilter(mallory, "root/cimv2", "CIM_InstCreation",
                                  "SELECT * FROM CIM_InstCreation", "WQL").rc,
            CMPI_RC_ERR_ACCESS_DENIED);
  EXPECT_EQ(broker.activateFilter(mallory, "root/cimv2", "CIM_InstModification",
                                  "SELECT * FROM CIM_InstModification", "WQL").rc,
            CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(broker.activateFilter(mallory, "root/other", "CIM_InstCreation",
                                  "SELECT * FROM CIM_InstCreation", "WQL").rc,
            CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(indicationLog(), "authorize CIM_InstCreation mallory SELECT * FROM CIM_InstCreation\n");
  // A caller's served classes reach a subclass the broker does not know.
  ASSERT_TRUE(broker.registerProvider(indicationRegistration("Fake_Alert")).ok());
  ASSERT_TRUE(broker.activateFilter(CallContext::forUser("alice"), "root/cimv2", "Fake_Base",
                                    "SELECT * FROM Fake_Base", "WQL", {"Fake_Alert"}).ok());
  EXPECT_EQ(indicationLog(),
            "authorize Fake_Alert alice SELECT * FROM Fake_Base\n"
            "activate Fake_Alert Fake_Alert first\nenable\n");
}

TEST_F(BrokerIndications, AThreadOfTheModuleDeliversToTheSinkWithEmbeddedInstances) {
  std::vector<std::pair<std::string, CimInstance>> got;
  broker.setIndicationSink([&got](const std::string& ns, const CimInstance& indication) {
    got.emplace_back(ns, indication);
  });
  ASSERT_TRUE(broker.activateFilter(CallContext::forUser("alice"), "root/cimv2", "CIM_InstCreation",
                                    "SELECT * FROM CIM_InstCreation", "WQL").ok());
  ASSERT_EQ(moduleHook("ZarnFakeModule", "fake_indication_deliver"), CMPI_RC_OK);
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].first, "root/cimv2");
  EXPECT_EQ(got[0].second.path().className(), "CIM_InstCreation");
  const CimValue* source = got[0].second.get("SourceInstance");
  ASSERT_NE(source, nullptr);
  ASSERT_EQ(source->type(), CMPI_instance);
  EXPECT_EQ(source->asInstance().path().className(), "Fake_Thing");
  const CimValue* id = source->asInstance().get("Id");
  ASSERT_NE(id, nullptr);
  EXPECT_EQ(id->asString(), "a");
}

TEST_F(BrokerIndications, WithoutASinkADeliveryIsDroppedAndUnloadCleansUpTheIndicationMI) {
  ASSERT_TRUE(broker.activateFilter(CallContext::forUser("alice"), "root/cimv2", "CIM_InstCreation",
                                    "SELECT * FROM CIM_InstCreation", "WQL").ok());
  EXPECT_EQ(moduleHook("ZarnFakeModule", "fake_indication_deliver"), CMPI_RC_OK);
  indicationLog();
  broker.shutdown();
  EXPECT_NE(indicationLog().find("cleanup"), std::string::npos);
}

}  // namespace
}  // namespace Host
}  // namespace ZARN
