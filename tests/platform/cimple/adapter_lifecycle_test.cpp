/*
 * Exercises how a CMPI adapter creates, shares and releases one provider behind two MIs, an
 * instance MI and a method MI. The tests start with both MIs already made and drive them through
 * their function tables. The provider's static log shows what happened (how many are alive, which
 * calls came in which order), and its static script decides how load, unload and requests behave.
 * The order of cleanup matters: the provider goes with the last MI that holds it, and pointers to
 * cleaned-up MIs are reset where TearDown must not meet them again.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Adapter_Fixture.h"

using namespace cimple;

namespace {

typedef Adapter_Test AdapterLifeCycle;

TEST_F(AdapterLifeCycle, BothFactoriesShareOneProviderMadeAndLoadedOnce) {
  EXPECT_EQ(Widget_Provider::log.live, 1);
  // The whole list is compared, so a second load for the second factory would fail here as well as
  // an extra call of another kind.
  EXPECT_EQ(Widget_Provider::log.calls, std::vector<std::string>{"load"});
  EXPECT_STREQ(instance_mi->ft->miName, "Test_Widget_Provider");
  EXPECT_STREQ(method_mi->ft->miName, "Test_Widget_Provider");
  EXPECT_EQ(instance_mi->ft->ftVersion, CMPICurrentVersion);
  EXPECT_EQ(method_mi->ft->miVersion, CMPICurrentVersion);
  // The MIs are separate objects although they carry the same name and rest on the same provider.
  // The casts are needed because the two pointer types are unrelated.
  EXPECT_NE(static_cast<void*>(instance_mi), static_cast<void*>(method_mi));
  // A second call of a factory hands out the same MI.
  EXPECT_EQ(factory('I'), static_cast<void*>(instance_mi));
  EXPECT_EQ(Widget_Provider::log.calls.size(), 1u);
  instance_mi->ft->cleanup(instance_mi, ctx(), false);
}

TEST_F(AdapterLifeCycle, CleanupOfTheLastMIUnloadsAndDestroys) {
  EXPECT_EQ(instance_mi->ft->cleanup(instance_mi, ctx(), false).rc, CMPI_RC_OK);
  EXPECT_EQ(Widget_Provider::log.live, 1);  // the method MI still needs it
  EXPECT_EQ(method_mi->ft->cleanup(method_mi, ctx(), false).rc, CMPI_RC_OK);
  EXPECT_EQ(Widget_Provider::log.live, 0);
  EXPECT_EQ(Widget_Provider::log.calls, (std::vector<std::string>{"load", "unload"}));

  // A later factory call makes a new provider.
  instance_mi = static_cast<CMPIInstanceMI*>(factory('I'));
  ASSERT_NE(instance_mi, nullptr);
  EXPECT_EQ(Widget_Provider::log.live, 1);
  // The method MI was cleaned up above and not made again, so the stale pointer is dropped; only
  // the new instance MI is left for TearDown.
  method_mi = nullptr;
}

TEST_F(AdapterLifeCycle, ForbiddenUnloadKeepsEverything) {
  // With unloading forbidden, cleanup answers DO_NOT_UNLOAD and leaves the MI valid, so the same
  // pointers can be used and cleaned up again below.
  cimom::allow_unload(false);
  EXPECT_EQ(instance_mi->ft->cleanup(instance_mi, ctx(), false).rc, CMPI_RC_DO_NOT_UNLOAD);
  EXPECT_EQ(method_mi->ft->cleanup(method_mi, ctx(), false).rc, CMPI_RC_DO_NOT_UNLOAD);
  EXPECT_EQ(Widget_Provider::log.live, 1);

  // Both MIs still serve.
  stub::Result* r = broker.new_result();
  EXPECT_EQ(instance_mi->ft->enumerateInstanceNames(instance_mi, ctx(), &r->head, &path()->head).rc,
            CMPI_RC_OK);
  EXPECT_EQ(r->done, 1);

  // When the broker ends, cleanup goes through all the same.
  EXPECT_EQ(instance_mi->ft->cleanup(instance_mi, ctx(), true).rc, CMPI_RC_OK);
  EXPECT_EQ(method_mi->ft->cleanup(method_mi, ctx(), true).rc, CMPI_RC_OK);
  EXPECT_EQ(Widget_Provider::log.live, 0);
  instance_mi = nullptr;
  method_mi = nullptr;
}

// The first cleanup returns OK because the method MI still holds the provider. The scripted unload
// failure is therefore met by the second cleanup, which must report DO_NOT_UNLOAD and keep the
// provider alive.
TEST_F(AdapterLifeCycle, FailingUnloadKeepsTheProvider) {
  Widget_Provider::script.unload_status = 1;
  EXPECT_EQ(instance_mi->ft->cleanup(instance_mi, ctx(), false).rc, CMPI_RC_OK);
  EXPECT_EQ(method_mi->ft->cleanup(method_mi, ctx(), false).rc, CMPI_RC_DO_NOT_UNLOAD);
  EXPECT_EQ(Widget_Provider::log.live, 1);
  instance_mi = nullptr;  // TearDown cleans the method MI up (terminating)
}

TEST_F(AdapterLifeCycle, BadFactoryArgumentsGiveNoMI) {
  // A separate zeroed area keeps these calls away from the fixture's area, which already holds a
  // working provider.
  alignas(16) unsigned char other[ADAPTER_STATE_SIZE] = {};
  void* result = reinterpret_cast<void*>(1);
  const Registration* reg = widget_registration();
  // Each row spoils exactly one argument: the type, the area, the registration, the kind and the
  // result pointer, in that order.
  struct Case {
    int type;
    void* area;
    const Registration* registration;
    int kind;
    void** result;
  } cases[] = {
      {'X', other, reg, 'I', &result},  {'C', nullptr, reg, 'I', &result},
      {'C', other, nullptr, 'I', &result}, {'C', other, reg, 'A', &result},
      {'C', other, reg, 'I', nullptr},
  };
  for (const Case& c : cases) {
    // A non-null marker goes in before each call; without it, a null result could be left over
    // from the row before instead of written by the adapter.
    result = reinterpret_cast<void*>(1);
    EXPECT_EQ(cimple_cmpi_adapter(c.type, c.area, c.registration, broker.cmpi(), ctx(), "x",
                                  c.kind, c.result),
              -1);
    if (c.result) {
      EXPECT_EQ(result, nullptr);
    }
  }
  // The area of this provider does not serve another registration.
  static Registration stranger("Test_Module", "Stranger", widget_registration()->proc,
                        &Test_Base::static_meta_class);
  // The stranger shares the widget's procedure and differs in name, so an adapter that compared
  // procedures alone would accept it.
  EXPECT_EQ(cimple_cmpi_adapter('C', area, &stranger, broker.cmpi(), ctx(), "Stranger", 'I', &result), -1);
  EXPECT_EQ(result, nullptr);
  EXPECT_EQ(Widget_Provider::log.live, 1);
}

TEST_F(AdapterLifeCycle, FailingLoadGivesNoMIAndFreesTheProvider) {
  // The extra byte leaves a full ADAPTER_STATE_SIZE bytes after the shift by one, so the
  // misaligned area does not run past the array.
  alignas(16) unsigned char other[ADAPTER_STATE_SIZE + 1] = {};
  Widget_Provider::script.load_status = 1;
  EXPECT_EQ(factory('M', other + 1), nullptr);  // misaligned on purpose
  EXPECT_EQ(Widget_Provider::log.live, 1);      // only the fixture's provider

  // The same area is used again after the failed load, which therefore must not leave it half set
  // up.
  Widget_Provider::script.load_status = 0;
  Widget_Provider::script.throw_now = true;  // load does not throw; the others would
  CMPIMethodMI* mi = static_cast<CMPIMethodMI*>(factory('M', other + 1));
  ASSERT_NE(mi, nullptr);
  // A second area means a second provider, so the count is 2 here and falls back to 1 when its
  // only MI is cleaned up.
  EXPECT_EQ(Widget_Provider::log.live, 2);
  EXPECT_EQ(mi->ft->cleanup(mi, ctx(), false).rc, CMPI_RC_OK);
  EXPECT_EQ(Widget_Provider::log.live, 1);
}

TEST_F(AdapterLifeCycle, RequestsSeeTheirContextAndNothingThrows) {
  // The provider now throws inside a request. No exception may cross the C interface, so the
  // adapter has to turn it into a failed status with a message.
  Widget_Provider::script.throw_now = true;
  stub::Result* r = broker.new_result();
  CMPIStatus st = instance_mi->ft->enumerateInstances(instance_mi, ctx(), &r->head, &path()->head, nullptr);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_FALSE(message_of(st).empty());
  EXPECT_EQ(r->done, 0);
  EXPECT_EQ(Widget_Provider::log.context, ctx());
  // The log proves that the context was in place during the call; an empty stack afterwards proves
  // that it was removed on the exception path too.
  EXPECT_EQ(Thread_Context::top(), nullptr);

  stub::Args* in = broker.new_args();
  stub::Args* out = broker.new_args();
  st = method_mi->ft->invokeMethod(method_mi, ctx(), &r->head, &path()->head, "Make", &in->head, &out->head);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(Thread_Context::top(), nullptr);
}

}  // namespace
