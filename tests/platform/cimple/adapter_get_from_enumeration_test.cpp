// A provider that leaves get-instance unsupported has it answered from its
// enumeration: the path's keys must all match, through base-class paths too,
// and every instance not handed on is freed (the sanitizer builds see leaks).
#include <gtest/gtest.h>

#include "Adapter_Fixture.h"

using namespace cimple;

namespace {

// The provider refuses get-instance in each of these tests, so each getInstance call depends on
// the adapter's fallback to the enumeration.
class AdapterGetFromEnumeration : public Adapter_Test {
 protected:
  void SetUp() override {
    Adapter_Test::SetUp();
    Widget_Provider::script.get_unsupported = true;
    add_widgets();
  }

  // Two of them have the same keys: the first is the one to find.
  static void add_widgets() {
    // The script is static and outlives the call, so old instances are dropped before new ones are
    // added.
    Widget_Provider::script.instances.clear();
    Test_Widget* first = widget("w1", 4);
    first->Label.set("first");
    Widget_Provider::script.instances.emplace_back(first);
    Widget_Provider::script.instances.emplace_back(widget("w2", 4));
    Test_Widget* second = widget("w2", 5);
    second->Label.set("w2 at 5");
    Widget_Provider::script.instances.emplace_back(second);
    Test_Widget* twin = widget("w2", 5);
    // Only the label tells the twin from the instance before it, so the label shows which of the
    // two was returned.
    twin->Label.set("a later twin");
    Widget_Provider::script.instances.emplace_back(twin);
  }

  // Unlike the fixture's own path helpers, this one lets the caller choose the class name, as the
  // base-class and foreign-class cases need.
  stub::Path* path_of(const char* class_name,
                      std::initializer_list<std::pair<const char*, CMPIData>> keys) {
    stub::Path* p = broker.new_path("root/test", class_name);
    for (const auto& k : keys) p->keys.push_back(stub::Named_Data{k.first, k.second});
    return p;
  }
  CMPIData slot(unsigned n) { return stub::Broker::number_data(CMPI_uint16, n); }

  // A null property list asks for the instance without a filter.
  CMPIStatus get(stub::Path* p, stub::Result* r, const char** properties = nullptr) {
    return instance_mi->ft->getInstance(instance_mi, ctx(), &r->head, &p->head, properties);
  }
};

// Key names and class names are compared without regard to case, but string key values must be
// equal exactly: "W2" and "w2 " both miss "w2". An extra key the instance cannot match means not
// found, while a missing key makes the request itself invalid.
TEST_F(AdapterGetFromEnumeration, AllKeysOfThePathMustMatch) {
  struct Case {
    const char* what;
    stub::Path* path;
    CMPIrc rc;
    const char* label;  // of the instance found
  } cases[] = {
      {"both keys", keyed_path("w2", 5), CMPI_RC_OK, "w2 at 5"},
      {"key names in another case, a number as text",
       path({{"NAME", broker.string_data("w2")}, {"slot", broker.chars_data("5")}}), CMPI_RC_OK, "w2 at 5"},
      {"a base class", path_of("Test_Base", {{"Name", broker.string_data("w1")}, {"Slot", slot(4)}}),
       CMPI_RC_OK, "first"},
      {"the class in another case", path_of("TEST_WIDGET", {{"Name", broker.string_data("w1")}, {"Slot", slot(4)}}),
       CMPI_RC_OK, "first"},
      {"one key of two matching", keyed_path("w1", 5), CMPI_RC_ERR_NOT_FOUND, nullptr},
      {"a string key in another case", keyed_path("W2", 5), CMPI_RC_ERR_NOT_FOUND, nullptr},
      {"a string key with more", keyed_path("w2 ", 5), CMPI_RC_ERR_NOT_FOUND, nullptr},
      {"a key the class lacks besides",
       path({{"Name", broker.string_data("w2")}, {"Slot", slot(5)}, {"Colour", broker.string_data("red")}}),
       CMPI_RC_ERR_NOT_FOUND, nullptr},
      {"a property that is no key",
       path({{"Name", broker.string_data("w2")}, {"Slot", slot(5)}, {"Label", broker.string_data("w2 at 5")}}),
       CMPI_RC_ERR_NOT_FOUND, nullptr},
      {"a key missing", path({{"Name", broker.string_data("w2")}}), CMPI_RC_ERR_INVALID_PARAMETER, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    stub::Result* r = broker.new_result();
    CMPIStatus st = get(c.path, r);
    ASSERT_EQ(st.rc, c.rc) << message_of(st);
    if (c.label) {
      ASSERT_EQ(r->instances.size(), 1u);
      EXPECT_EQ(stub::Broker::text_of(*r->instances[0]->property("Label")), c.label);
      // The path of the instance found is that of its own class.
      EXPECT_EQ(r->instances[0]->path->class_name, "Test_Widget");
      // A successful lookup ends the result exactly once, and a failed one must not end it at all.
      EXPECT_EQ(r->done, 1);
    } else {
      EXPECT_TRUE(r->instances.empty());
      EXPECT_EQ(r->done, 0);
    }
  }
}

// The instances w1/4 and w2/4 do not match, so the handler answers true to ask for more. The
// third, w2/5, matches and gets false, and the twin delivered after it gets false as well.
TEST_F(AdapterGetFromEnumeration, TheFirstMatchEndsTheLookupAndTheRestAreFreed) {
  stub::Result* r = broker.new_result();
  ASSERT_EQ(get(keyed_path("w2", 5), r).rc, CMPI_RC_OK);
  // The provider's own get-instance is still tried first. Only its "unsupported" answer leads to
  // the enumeration.
  EXPECT_EQ(Widget_Provider::log.calls, (std::vector<std::string>{"load", "get_instance", "enum_instances"}));
  // The provider was told to stop at the match; it went on regardless.
  EXPECT_EQ(Widget_Provider::log.handled, (std::vector<bool>{true, true, false, false}));
  // The provider's enumeration got the path's keys as its model.
  Test_Widget* model = logged<Test_Widget>(Widget_Provider::log.model);
  EXPECT_STREQ(model->Name.value.c_str(), "w2");
  EXPECT_EQ(model->Slot.value, 5);
}

TEST_F(AdapterGetFromEnumeration, ThePropertyListFiltersTheInstanceFound) {
  // The list is a C array that ends with a null pointer.
  const char* list[] = {"Label", nullptr};
  stub::Result* r = broker.new_result();
  ASSERT_EQ(get(keyed_path("w1", 4), r, list).rc, CMPI_RC_OK);
  ASSERT_EQ(r->instances.size(), 1u);
  EXPECT_TRUE(r->instances[0]->filtered);
  // The list is passed on to the broker's instance as its filter, in the same way as for an
  // ordinary enumeration.
  EXPECT_EQ(r->instances[0]->filter, std::vector<std::string>{"Label"});
}

TEST_F(AdapterGetFromEnumeration, AClassThatCannotHoldTheInstanceIsNotAsked) {
  // The set-up has already logged the load, so the log is emptied to leave only what this request
  // causes.
  Widget_Provider::log.calls.clear();
  stub::Result* r = broker.new_result();
  CMPIStatus st = get(path_of("Test_Other", {{"Name", broker.string_data("w1")}, {"Slot", slot(4)}}), r);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_FOUND);
  // The enumeration is missing from the log: the adapter gives up before it, although the keys are
  // those of an existing widget.
  EXPECT_EQ(Widget_Provider::log.calls, std::vector<std::string>{"get_instance"});
}

// A match alone is not enough. If the enumeration then fails or throws, or the broker cannot build
// the instance, the request fails and the result stays empty.
TEST_F(AdapterGetFromEnumeration, WhatTheEnumerationEndsWith) {
  struct Case {
    const char* what;
    bool instances;
    // This is what the scripted enumeration returns: 0 for success, 1 for a failure and -1 for an
    // operation it does not support.
    int status;
    bool throws;
    int fail_after;  // objects the broker makes before it refuses
    CMPIrc rc;
  } cases[] = {
      {"nothing delivered", false, 0, false, -1, CMPI_RC_ERR_NOT_FOUND},
      {"a failure after the match", true, 1, false, -1, CMPI_RC_ERR_FAILED},
      {"no enumeration either", false, -1, false, -1, CMPI_RC_ERR_NOT_SUPPORTED},
      {"an exception in the enumeration", true, 0, true, -1, CMPI_RC_ERR_FAILED},
      {"the broker refusing the instance found", true, 0, false, 0, CMPI_RC_ERR_FAILED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The script keeps its state from case to case, so each round sets the instances, the status
    // and the exception flag anew.
    Widget_Provider::script.instances.clear();
    if (c.instances) add_widgets();
    Widget_Provider::script.status = c.status;
    Widget_Provider::script.throw_now = c.throws;
    stub::Result* r = broker.new_result();
    stub::Path* p = keyed_path("w2", 5);
    // The limit is set only after the result and path exist, because the broker makes those too.
    // It is lifted right after the call so that the next case can build its own objects.
    broker.fail_after = c.fail_after;
    CMPIStatus st = get(p, r);
    broker.fail_after = -1;
    EXPECT_EQ(st.rc, c.rc);
    EXPECT_TRUE(r->instances.empty());
    EXPECT_EQ(r->done, 0);
  }
}

}  // namespace
