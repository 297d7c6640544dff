// ZARN_SchedulerService_Provider: the one service instance, and starting and
// stopping the scheduling thread.
#include <gtest/gtest.h>

#include <vector>

#include "SchedulerTestSupport.h"
#include "ZARN_SchedulerService_Provider.h"

using cimple::Property;
using cimple::SchedulerImpl;
using cimple::ZARN_SchedulerService;
using namespace sched_test;

namespace {

class SchedulerServiceProvider : public SchedulerTest {
 protected:
  cimple::ZARN_SchedulerService_Provider provider;

  // The callback gets seen back through its last argument and stores each instance pointer there;
  // whoever calls enumerate has to destroy the instances.
  std::vector<ZARN_SchedulerService*> enumerate() {
    std::vector<ZARN_SchedulerService*> seen;
    cimple::Enum_Instances_Handler<ZARN_SchedulerService> handler(
        [](cimple::Instance* i, cimple::Enum_Instances_Status, void* d) {
          static_cast<std::vector<ZARN_SchedulerService*>*>(d)->push_back(static_cast<ZARN_SchedulerService*>(i));
          return true;
        },
        &seen);
    EXPECT_EQ(0, provider.enum_instances(nullptr, &handler));
    return seen;
  }
  // Started tells whether the scheduling thread runs.
  void expectTheOneInstance(bool started) {
    std::vector<ZARN_SchedulerService*> seen = enumerate();
    // Stops this helper before seen[0] is read from an empty list; it does not end the calling
    // test.
    ASSERT_EQ(1u, seen.size());
    const ZARN_SchedulerService* s = seen[0];
    EXPECT_EQ("ZARN_SchedulerService", s->SystemCreationClassName.value.str());
    EXPECT_EQ("ZARN", s->SystemName.value.str());
    EXPECT_EQ("ZARN_SchedulerService", s->CreationClassName.value.str());
    EXPECT_EQ("Scheduler Service", s->Name.value.str());
    EXPECT_EQ(5, s->EnabledState.value);
    EXPECT_EQ(12, s->RequestedState.value);
    EXPECT_EQ(2, s->EnabledDefault.value);
    // Checked apart from the value, since a null property could still hold false and pass for a
    // stopped thread.
    EXPECT_FALSE(s->Started.is_null());
    EXPECT_EQ(started, s->Started.value);
    EXPECT_TRUE(s->Caption.is_null());
    ZARN_SchedulerService::destroy(seen[0]);
  }
};

TEST_F(SchedulerServiceProvider, StartAndStopDriveTheSchedulingThread) {
  // A stop takes effect when the thread wakes, so a short interval keeps the wait below short.
  SchedulerImpl::setCheckInterval(20 * cimple::Time::MSEC);
  Property<cimple::uint32> result;
  // As the first request of the process it makes the scheduler, which starts its thread.
  EXPECT_EQ(0, provider.StopService(nullptr, result));
  EXPECT_EQ(0u, result.value);
  // Cleared so that the next 0 has to come from the next call.
  result.clear();
  EXPECT_EQ(0, provider.StopService(nullptr, result));
  EXPECT_EQ(0u, result.value);
  expectTheOneInstance(false);  // a stop pending is a stop
  ASSERT_TRUE(waitFor([] { return SchedulerImpl::threadValid.get() == 0; }));
  expectTheOneInstance(false);
  result.clear();
  // With the thread gone stopScheduler returns -1, yet the service still answers 0, the same as
  // for a stop that had a thread to end.
  EXPECT_EQ(0, provider.StopService(nullptr, result));
  EXPECT_EQ(0u, result.value);

  result.clear();
  EXPECT_EQ(0, provider.StartService(nullptr, result));
  EXPECT_EQ(0u, result.value);
  // A second start finds the thread running and adds none, so the count stays at 1.
  EXPECT_EQ(0, provider.StartService(nullptr, result));
  EXPECT_EQ(1u, SchedulerImpl::threadValid.get());
  expectTheOneInstance(true);
}

// Each unserved call has to answer with its own unsupported code, and RequestStateChange must also
// leave result null so that it cannot be taken for an outcome. Loading succeeds, and afterwards
// unloading must be refused.
TEST_F(SchedulerServiceProvider, UnservedOperations) {
  ZARN_SchedulerService* model = ZARN_SchedulerService::create(false);
  ZARN_SchedulerService* out = nullptr;
  Property<cimple::uint32> result;
  cimple::Ref<cimple::CIM_ConcreteJob> job;
  EXPECT_EQ(cimple::INVOKE_METHOD_UNSUPPORTED,
            provider.RequestStateChange(model, Property<cimple::uint16>(), job, Property<cimple::Datetime>(), result));
  EXPECT_TRUE(result.is_null());
  EXPECT_EQ(cimple::GET_INSTANCE_UNSUPPORTED, provider.get_instance(model, out));
  EXPECT_EQ(cimple::CREATE_INSTANCE_UNSUPPORTED, provider.create_instance(model));
  EXPECT_EQ(cimple::DELETE_INSTANCE_UNSUPPORTED, provider.delete_instance(model));
  EXPECT_EQ(cimple::MODIFY_INSTANCE_UNSUPPORTED, provider.modify_instance(model, model));
  EXPECT_EQ(0, provider.load());
  EXPECT_FALSE(cimple::cimom::unload_allowed());
  ZARN_SchedulerService::destroy(model);
}

}  // namespace
