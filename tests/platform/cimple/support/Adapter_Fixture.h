// A stub broker, a fresh state area and both MIs of the scripted widget
// provider, for the adapter's tests.
#ifndef CIMPLE_TEST_ADAPTER_FIXTURE_H
#define CIMPLE_TEST_ADAPTER_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>

#include "Stub_Broker.h"
#include "Widget_Provider.h"
#include "cimple/cimple.h"

namespace cimple {

// Broker, context and state area are new for each test, but the log of the provider is static and
// is therefore reset both before and after. Both MIs are requested with the same area.
class Adapter_Test : public ::testing::Test {
 protected:
  void SetUp() override {
    Widget_Provider::reset();
    // The bytes of area are indeterminate until this point, so they are zeroed before factory
    // passes them on.
    std::memset(area, 0, sizeof area);
    context = broker.new_context();
    instance_mi = static_cast<CMPIInstanceMI*>(factory('I'));
    method_mi = static_cast<CMPIMethodMI*>(factory('M'));
    ASSERT_NE(instance_mi, nullptr);
    ASSERT_NE(method_mi, nullptr);
  }

  void TearDown() override {
    // A test may have left unloading refused. It is allowed again before the cleanups, because the
    // check below expects no live provider.
    cimom::allow_unload(true);
    // A failed assertion in SetUp still leads here, so either MI can be null.
    if (instance_mi) instance_mi->ft->cleanup(instance_mi, ctx(), true);
    if (method_mi) method_mi->ft->cleanup(method_mi, ctx(), true);
    EXPECT_EQ(Widget_Provider::log.live, 0);
    Widget_Provider::reset();
  }

  void* factory(int kind, void* state = nullptr) {
    // The start value is not null, so a null result proves that the adapter wrote it.
    void* result = reinterpret_cast<void*>(1);
    cimple_cmpi_adapter('C', state ? state : area, widget_registration(), broker.cmpi(), ctx(),
                        "Test_Widget_Provider", kind, &result);
    return result;
  }

  const CMPIContext* ctx() const { return &context->head; }

  // A path of namespace "root/test" and class Test_Widget with these keys.
  stub::Path* path(std::initializer_list<std::pair<const char*, CMPIData>> keys = {}) {
    stub::Path* p = broker.new_path("root/test", "Test_Widget");
    // Keys go straight into the list and not through addKey, so types, order and even repeated
    // names stay as given.
    for (const auto& k : keys) p->keys.push_back(stub::Named_Data{k.first, k.second});
    return p;
  }
  stub::Path* keyed_path(const char* name = "w1", uint16 slot = 4) {
    return path({{"Name", broker.string_data(name)},
                 {"Slot", stub::Broker::number_data(CMPI_uint16, slot)}});
  }

  // The caller owns the returned instance.
  static Test_Widget* widget(const char* name, uint16 slot) {
    Test_Widget* w = Test_Widget::create();
    w->Name.set(name);
    w->Slot.set(slot);
    return w;
  }

  // The cast is unchecked: T must be the real class of the instance held.
  template <class T>
  static T* logged(const Owned& p) {
    return static_cast<T*>(p.get());
  }

  // Owns the context and the stub objects made through it, so TearDown does not free them.
  stub::Broker broker;
  stub::Context* context = nullptr;
  CMPIInstanceMI* instance_mi = nullptr;
  CMPIMethodMI* method_mi = nullptr;
  // One byte more than the module gives, so tests can hand in a misaligned area.
  alignas(16) unsigned char area[ADAPTER_STATE_SIZE + 1];
};

// A missing message gives an empty string, so tests can compare without checking for null.
inline std::string message_of(const CMPIStatus& st) {
  if (!st.msg || !st.msg->ft || !st.msg->ft->getCharPtr) return "";
  const char* c = st.msg->ft->getCharPtr(st.msg, nullptr);
  return c ? c : "";
}

}  // namespace cimple

#endif  // CIMPLE_TEST_ADAPTER_FIXTURE_H
