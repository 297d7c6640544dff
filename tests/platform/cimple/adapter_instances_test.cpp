/*
 * Exercises the instance operations of the CMPI adapter against a stub broker and a scripted
 * widget provider. Requests go in through the function table of the instance interface. The
 * adapter turns paths and CMPI values into typed widgets, calls the provider, and turns what comes
 * back into broker objects in the result. The tests look at both ends: what the provider was
 * given, through its static log, and what reached the result, including how often it was ended.
 * The script and log are shared state, so some tests clear them between requests.
 */
#include <gtest/gtest.h>

#include "Adapter_Fixture.h"

using namespace cimple;

namespace {

class AdapterInstances : public Adapter_Test {
 protected:
  // The first widget has nearly every property set, with Caption left null, while the second is
  // left as the widget helper makes it. Between them they cover values as well as nulls.
  void add_widgets() {
    Test_Widget* a = widget("w1", 4);
    a->Flag.set(true);
    // Some of these values sit beyond the signed range of their width: 200 does not fit a signed
    // 8-bit integer, nor 4000000000 a signed 32-bit one. A conversion through the wrong type would
    // change them.
    a->Small.set(200);
    a->Signed.set(-5);
    a->Count.set(7);
    a->Total.set(4000000000u);
    a->Label.set("first");
    a->When.set(Datetime("20240515103000.000000+120"));
    // Setting an empty array first makes the property non-null, and the elements are then appended
    // to its value.
    a->Codes.set(Array_uint16());
    a->Codes.value.append(1);
    a->Codes.value.append(65535);
    a->Tags.set(Array_String());
    a->Tags.value.append("x");
    Widget_Provider::script.instances.emplace_back(a);
    Widget_Provider::script.instances.emplace_back(widget("w2", 5));
  }
  // The base class is constructed before this member, so the broker already exists. Each test gets
  // a new result.
  stub::Result* result = broker.new_result();
};

TEST_F(AdapterInstances, EnumerateNamesGivesPathsWithKeysAndEndsOnce) {
  add_widgets();
  CMPIStatus st = instance_mi->ft->enumerateInstanceNames(instance_mi, ctx(), &result->head, &path()->head);
  ASSERT_EQ(st.rc, CMPI_RC_OK);
  EXPECT_EQ(result->done, 1);
  ASSERT_EQ(result->paths.size(), 2u);
  const stub::Path* p = result->paths[0];
  EXPECT_EQ(p->name_space, "root/test");
  EXPECT_EQ(p->class_name, "Test_Widget");
  // Only Name and Slot are keys, so the label, counters and arrays of the widget must not appear
  // in its path.
  ASSERT_EQ(p->keys.size(), 2u);
  EXPECT_EQ(stub::Broker::text_of(*p->key("Name")), "w1");
  EXPECT_EQ(p->key("Slot")->type, CMPI_uint16);
  EXPECT_EQ(p->key("Slot")->value.uint16, 4);
  EXPECT_EQ(stub::Broker::text_of(*result->paths[1]->key("Name")), "w2");
  // An enumeration of names delivers paths alone.
  EXPECT_TRUE(result->instances.empty());
}

TEST_F(AdapterInstances, EnumerateInstancesConvertsEveryTypeAndKeepsNullsNull) {
  add_widgets();
  ASSERT_EQ(instance_mi->ft->enumerateInstances(instance_mi, ctx(), &result->head, &path()->head, nullptr).rc,
            CMPI_RC_OK);
  EXPECT_EQ(result->done, 1);
  ASSERT_EQ(result->instances.size(), 2u);
  const stub::Instance* i = result->instances[0];
  ASSERT_NE(i->path, nullptr);
  EXPECT_EQ(i->path->name_space, "root/test");
  EXPECT_EQ(stub::Broker::text_of(*i->path->key("Name")), "w1");
  // The request had a null property list, so no filter may be set on the instance.
  EXPECT_FALSE(i->filtered);

  struct Expect {
    const char* name;
    CMPIType type;
  } types[] = {{"Name", CMPI_string},   {"Slot", CMPI_uint16},   {"Flag", CMPI_boolean},
               {"Small", CMPI_uint8},   {"Signed", CMPI_sint8},  {"Count", CMPI_uint16},
               {"Total", CMPI_uint32},  {"Label", CMPI_string},  {"When", CMPI_dateTime},
               {"Codes", CMPI_uint16A}, {"Tags", CMPI_stringA},  {"Caption", CMPI_string}};
  // The type must be right even where the value is null, as for Caption, so each property is
  // checked for its type before values are read.
  for (const Expect& e : types) {
    const CMPIData* d = i->property(e.name);
    ASSERT_NE(d, nullptr) << e.name;
    EXPECT_EQ(d->type, e.type) << e.name;
  }
  EXPECT_EQ(i->property("Flag")->value.boolean, 1);
  EXPECT_EQ(i->property("Small")->value.uint8, 200);
  EXPECT_EQ(i->property("Signed")->value.sint8, -5);
  EXPECT_EQ(i->property("Total")->value.uint32, 4000000000u);
  EXPECT_EQ(stub::Broker::text_of(*i->property("When")), "20240515103000.000000+120");
  // Array elements are reached only through the broker's function table. Index 1 is the second
  // element, the largest 16-bit value.
  const CMPIArray* codes = i->property("Codes")->value.array;
  ASSERT_EQ(codes->ft->getSize(codes, nullptr), 2u);
  EXPECT_EQ(codes->ft->getElementAt(codes, 1, nullptr).value.uint16, 65535);
  const CMPIArray* tags = i->property("Tags")->value.array;
  EXPECT_EQ(stub::Broker::text_of(tags->ft->getElementAt(tags, 0, nullptr)), "x");
  // A null property travels as null of its type.
  EXPECT_TRUE(i->property("Caption")->state & CMPI_nullValue);
  const stub::Instance* second = result->instances[1];
  EXPECT_TRUE(second->property("Codes")->state & CMPI_nullValue);
  // A null array keeps its array type and does not fall back to the type of its elements.
  EXPECT_EQ(second->property("Codes")->type, CMPI_uint16A);
  EXPECT_TRUE(second->property("When")->state & CMPI_nullValue);
}

TEST_F(AdapterInstances, PropertyListBecomesTheInstancesFilter) {
  add_widgets();
  // The list ends with a null pointer. The adapter hands it on as the instance's filter, here with
  // Label as its single entry.
  const char* list[] = {"Label", nullptr};
  ASSERT_EQ(instance_mi->ft->enumerateInstances(instance_mi, ctx(), &result->head, &path()->head, list).rc,
            CMPI_RC_OK);
  ASSERT_EQ(result->instances.size(), 2u);
  EXPECT_TRUE(result->instances[0]->filtered);
  EXPECT_EQ(result->instances[0]->filter, std::vector<std::string>{"Label"});
}

// An empty enumeration is a success and still ends the result. A provider that fails after
// delivering its widgets yields an error, and the result is then left without an end.
TEST_F(AdapterInstances, EnumerationOutcomes) {
  struct Case {
    int status;
    bool widgets;
    CMPIrc rc;
    int done;
  } cases[] = {{0, false, CMPI_RC_OK, 1}, {1, true, CMPI_RC_ERR_FAILED, 0},
               {-1, false, CMPI_RC_ERR_NOT_SUPPORTED, 0}};
  for (const Case& c : cases) {
    // The instances are static script state, so without this a case could see the widgets of the
    // one before.
    Widget_Provider::script.instances.clear();
    if (c.widgets) add_widgets();
    Widget_Provider::script.status = c.status;
    stub::Result* r = broker.new_result();
    EXPECT_EQ(instance_mi->ft->enumerateInstances(instance_mi, ctx(), &r->head, &path()->head, nullptr).rc, c.rc);
    EXPECT_EQ(r->done, c.done) << c.status;
  }
}

TEST_F(AdapterInstances, BrokerFailureMidwayEndsTheEnumerationWithAnError) {
  add_widgets();
  broker.fail_after = 3;  // the first path, a string, then nothing more
  CMPIStatus st = instance_mi->ft->enumerateInstances(instance_mi, ctx(), &result->head, &path()->head, nullptr);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED);
  // A result that was not ended, together with the error code, tells the caller that this is no
  // complete, empty enumeration.
  EXPECT_EQ(result->done, 0);
  EXPECT_TRUE(result->instances.empty());
}

TEST_F(AdapterInstances, GetInstanceReadsTheKeysOfThePath) {
  add_widgets();
  // Keys by any case of their names; a number key may come as text or as
  // another integer width.
  struct Case {
    // All three paths mean the same widget, w2 in slot 5. They differ in the case of the key
    // names, in string objects against plain characters, and in a 64-bit integer for a 16-bit key.
    stub::Path* path;
  } cases[] = {
      {keyed_path("w2", 5)},
      {path({{"NAME", broker.string_data("w2")}, {"slot", broker.chars_data("5")}})},
      {path({{"Name", broker.chars_data("w2")}, {"Slot", stub::Broker::number_data(CMPI_sint64, 5)}})},
  };
  for (const Case& c : cases) {
    stub::Result* r = broker.new_result();
    ASSERT_EQ(instance_mi->ft->getInstance(instance_mi, ctx(), &r->head, &c.path->head, nullptr).rc,
              CMPI_RC_OK);
    ASSERT_EQ(r->instances.size(), 1u);
    EXPECT_EQ(stub::Broker::text_of(*r->instances[0]->property("Name")), "w2");
    EXPECT_EQ(r->done, 1);
    // Whatever form the keys came in, the provider must see them converted to the property's own
    // type. Caption is no key, so it stays null in the model.
    Test_Widget* model = logged<Test_Widget>(Widget_Provider::log.model);
    EXPECT_STREQ(model->Name.value.c_str(), "w2");
    EXPECT_EQ(model->Slot.value, 5);
    EXPECT_TRUE(model->Caption.is_null());
  }
}

// A number key may come in another form only if its value fits. The text "four" is no number,
// 70000 exceeds the 65535 of a 16-bit key, and -1 has no unsigned counterpart. A string key does
// not accept a number at all.
TEST_F(AdapterInstances, BadKeysAreInvalidParametersAndReachNoProvider) {
  struct Case {
    const char* what;
    stub::Path* path;
  } cases[] = {
      {"no keys", path()},
      {"one key missing", path({{"Name", broker.string_data("w1")}})},
      {"null key", path({{"Name", broker.null_data(CMPI_string)},
                         {"Slot", stub::Broker::number_data(CMPI_uint16, 4)}})},
      {"string key as number", path({{"Name", stub::Broker::number_data(CMPI_uint32, 1)},
                                     {"Slot", stub::Broker::number_data(CMPI_uint16, 4)}})},
      {"number key not a number", path({{"Name", broker.string_data("w1")},
                                        {"Slot", broker.string_data("four")}})},
      {"number key out of range", path({{"Name", broker.string_data("w1")},
                                         {"Slot", stub::Broker::number_data(CMPI_uint32, 70000)}})},
      {"negative for unsigned", path({{"Name", broker.string_data("w1")},
                                       {"Slot", stub::Broker::number_data(CMPI_sint32, -1)}})},
  };
  for (const Case& c : cases) {
    // The load from the set-up, and whatever an earlier round logged, must go first, since the
    // checks below expect an empty log.
    Widget_Provider::log.calls.clear();
    stub::Result* r = broker.new_result();
    CMPIStatus st = instance_mi->ft->getInstance(instance_mi, ctx(), &r->head, &c.path->head, nullptr);
    EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER) << c.what;
    EXPECT_FALSE(message_of(st).empty()) << c.what;
    EXPECT_TRUE(Widget_Provider::log.calls.empty()) << c.what;
    // deleteInstance takes its keys from the path as well, so it must refuse the same paths before
    // it reaches the provider.
    st = instance_mi->ft->deleteInstance(instance_mi, ctx(), &r->head, &c.path->head);
    EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER) << c.what;
    EXPECT_TRUE(Widget_Provider::log.calls.empty()) << c.what;
  }
}

// Each status is tried with get, delete, create and modify, and all four must translate it alike.
// The mapping goes by exact number: 61 means not supported, while its neighbour 62 is an ordinary
// failure.
TEST_F(AdapterInstances, StatusNumbersMapToCMPICodes) {
  struct Case {
    int status;
    CMPIrc rc;
  } cases[] = {{61, CMPI_RC_ERR_NOT_SUPPORTED},  {81, CMPI_RC_ERR_NOT_SUPPORTED},
               {91, CMPI_RC_ERR_NOT_SUPPORTED},  {101, CMPI_RC_ERR_NOT_SUPPORTED},
               {131, CMPI_RC_ERR_NOT_SUPPORTED}, {-1, CMPI_RC_ERR_NOT_SUPPORTED},
               {1, CMPI_RC_ERR_FAILED},          {62, CMPI_RC_ERR_FAILED}};
  add_widgets();
  for (const Case& c : cases) {
    Widget_Provider::script.status = c.status;
    stub::Result* r = broker.new_result();
    EXPECT_EQ(instance_mi->ft->getInstance(instance_mi, ctx(), &r->head, &keyed_path()->head, nullptr).rc, c.rc)
        << c.status;
    EXPECT_EQ(instance_mi->ft->deleteInstance(instance_mi, ctx(), &r->head, &keyed_path()->head).rc, c.rc)
        << c.status;
    // Create and modify need an instance to pass along. It has no properties, because only the
    // status matters here.
    stub::Instance* ci = broker.new_instance(keyed_path());
    EXPECT_EQ(instance_mi->ft->createInstance(instance_mi, ctx(), &r->head, &keyed_path()->head, &ci->head).rc,
              c.rc)
        << c.status;
    EXPECT_EQ(instance_mi->ft->modifyInstance(instance_mi, ctx(), &r->head, &keyed_path()->head, &ci->head,
                                              nullptr)
                  .rc,
              c.rc)
        << c.status;
    // None of the four failed calls may add an instance to the result or end it.
    EXPECT_EQ(r->done, 0);
    EXPECT_TRUE(r->instances.empty());
  }
}

// No widgets are added, so the provider has nothing to find, and that must come out as its own
// code and not as a general failure.
TEST_F(AdapterInstances, GetInstanceOfNothingFoundIsNotFound) {
  CMPIStatus st = instance_mi->ft->getInstance(instance_mi, ctx(), &result->head, &keyed_path("none")->head, nullptr);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_NOT_FOUND);
  EXPECT_EQ(result->done, 0);
}

TEST_F(AdapterInstances, CreateInstanceTakesTheInstancesPropertiesAndReturnsThePath) {
  // The path carries no keys. For create that is allowed, whereas getInstance refuses such a path.
  stub::Instance* ci = broker.new_instance(path());
  // The lower-case name still reaches the Label property, so property names are matched without
  // regard to case.
  ci->properties.push_back({"label", broker.string_data("new")});
  // An array value that is null must arrive at the provider as a null property, not as an empty
  // array.
  ci->properties.push_back({"Codes", broker.copy(nullptr, CMPI_uint16A)});
  ci->properties.push_back({"NotOurs", stub::Broker::number_data(CMPI_uint32, 1)});  // ignored
  ci->properties.push_back({"Slot", stub::Broker::number_data(CMPI_uint16, 8)});
  ASSERT_EQ(instance_mi->ft->createInstance(instance_mi, ctx(), &result->head, &path()->head, &ci->head).rc,
            CMPI_RC_OK);
  Test_Widget* given = logged<Test_Widget>(Widget_Provider::log.instance);
  EXPECT_STREQ(given->Label.value.c_str(), "new");
  EXPECT_TRUE(given->Codes.is_null());
  EXPECT_EQ(given->Slot.value, 8);
  // Name was neither in the path nor among the properties, so the provider sees it as null and can
  // choose it.
  EXPECT_TRUE(given->Name.is_null());
  // The path names the instance as the provider left it.
  ASSERT_EQ(result->paths.size(), 1u);
  // The name was filled in by the provider during the call, so the returned path has to be built
  // afterwards. Slot still has the 8 that the caller gave.
  EXPECT_EQ(stub::Broker::text_of(*result->paths[0]->key("Name")), "made-by-provider");
  EXPECT_EQ(result->paths[0]->key("Slot")->value.uint16, 8);
  EXPECT_EQ(result->done, 1);

  // A property of the wrong type refuses the request.
  stub::Instance* bad = broker.new_instance(path());
  // Ordinary properties are held to their type: the text "7" is refused for Count, although the
  // text "5" is accepted for the key Slot in a path.
  bad->properties.push_back({"Count", broker.string_data("7")});
  // The successful create above left its calls in the log.
  Widget_Provider::log.calls.clear();
  CMPIStatus st = instance_mi->ft->createInstance(instance_mi, ctx(), &result->head, &path()->head, &bad->head);
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  // The message names the offending property, so the caller can tell which one was wrong.
  EXPECT_NE(message_of(st).find("Count"), std::string::npos);
  EXPECT_TRUE(Widget_Provider::log.calls.empty());
}

// The provider gets two widgets. The model has the path's keys and only the properties named in
// the list, and the instance has everything the caller sent. The model thus tells the provider
// which properties to change.
TEST_F(AdapterInstances, ModifyGivesTheListedPropertiesAsModelAndTheWholeInstance) {
  stub::Instance* ci = broker.new_instance(keyed_path());
  ci->properties.push_back({"Label", broker.string_data("changed")});
  ci->properties.push_back({"Total", stub::Broker::number_data(CMPI_uint32, 3)});
  ci->properties.push_back({"Name", broker.null_data(CMPI_string)});  // the path's key stays
  // The entry is in lower case and must still select Total. Label is sent but not listed.
  const char* list[] = {"total", nullptr};
  ASSERT_EQ(instance_mi->ft->modifyInstance(instance_mi, ctx(), &result->head, &keyed_path()->head, &ci->head, list)
                .rc,
            CMPI_RC_OK);
  Test_Widget* model = logged<Test_Widget>(Widget_Provider::log.model);
  Test_Widget* instance = logged<Test_Widget>(Widget_Provider::log.instance);
  EXPECT_STREQ(model->Name.value.c_str(), "w1");
  EXPECT_EQ(model->Total.value, 3u);
  // Null in the model means that the property is not to be touched, even though the instance
  // carries a new label.
  EXPECT_TRUE(model->Label.is_null());
  EXPECT_STREQ(instance->Label.value.c_str(), "changed");
  // The caller sent a null Name, and the key from the path must win over it, or the provider could
  // not tell which widget is meant.
  EXPECT_STREQ(instance->Name.value.c_str(), "w1");
  EXPECT_EQ(result->done, 1);
}

// The adapter answers queries itself, without asking the provider.
TEST_F(AdapterInstances, QueriesAreNotSupported) {
  EXPECT_EQ(instance_mi->ft->execQuery(instance_mi, ctx(), &result->head, &path()->head, "SELECT * FROM Test_Widget",
                                       "WQL")
                .rc,
            CMPI_RC_ERR_NOT_SUPPORTED);
  // The set-up causes that one call, so the query added nothing to the log.
  EXPECT_TRUE(Widget_Provider::log.calls.size() == 1);  // only the load
}

}  // namespace
