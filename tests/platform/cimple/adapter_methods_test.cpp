/*
 * Checks the path of a method call through the adapter: CMPI arguments and target keys become the
 * record and target the provider sees, and the provider's outputs, return value and status become
 * CMPI data and codes. The tests queue arguments with arg, call through invoke, then look at the
 * provider's log for what went in and at the stub broker's objects for what came out. A null
 * logged record means that the call was refused before it reached the provider. Script settings
 * and queued arguments persist between calls within a test.
 */
#include <gtest/gtest.h>

#include "Adapter_Fixture.h"

using namespace cimple;

namespace {

class AdapterMethods : public Adapter_Test {
 protected:
  // Makes a fresh result and output list for each call, so checks after it see that call alone.
  // The input list is not renewed: a test that calls twice with different arguments has to clear
  // it in between. Without a target, the fixture's default path is used.
  CMPIStatus invoke(const char* method, stub::Path* target = nullptr) {
    result = broker.new_result();
    out = broker.new_args();
    return method_mi->ft->invokeMethod(method_mi, ctx(), &result->head,
                                       &(target ? target : path())->head, method, &in->head,
                                       &out->head);
  }
  // Appends without looking for an earlier argument of that name, so duplicates are possible.
  void arg(const char* name, const CMPIData& data) { in->args.push_back({name, data}); }

  // The type parameter labels both the array and its items, which lets a test build a well-formed
  // array of the wrong element type, such as a CMPI_uint32 array holding 1 for a uint16 parameter.
  CMPIData uint16_array(std::initializer_list<uint16> values, CMPIType type = CMPI_uint16) {
    stub::Array* a = broker.new_array(type);
    for (uint16 v : values) a->items.push_back(stub::Broker::number_data(type, v));
    CMPIValue v;
    v.array = &a->head;
    return CMPIData{static_cast<CMPIType>(CMPI_ARRAY | type), CMPI_goodValue, v};
  }
  // Takes ready-made items instead of plain texts so that a null or a number can be slipped into
  // an array that claims to hold strings.
  CMPIData string_array(std::initializer_list<CMPIData> items) {
    stub::Array* a = broker.new_array(CMPI_string);
    for (const CMPIData& d : items) a->items.push_back(d);
    CMPIValue v;
    v.array = &a->head;
    return CMPIData{CMPI_stringA, CMPI_goodValue, v};
  }

  stub::Args* in = broker.new_args();
  stub::Args* out = nullptr;
  stub::Result* result = nullptr;
};

TEST_F(AdapterMethods, InArgumentsOfEveryTypeFillTheRecord) {
  arg("text", broker.string_data("hello"));  // names match without regard to case
  // 4000000000 lies above the signed 32-bit maximum of 2147483647, so a detour through a signed
  // type would show. The 255 and -128 below are likewise the ends of their ranges.
  arg("COUNT", stub::Broker::number_data(CMPI_uint32, 4000000000u));
  arg("When", broker.datetime_data("00000000103000.000000:000"));
  arg("Codes", uint16_array({3, 4}));
  arg("Tags", string_array({broker.string_data("a"), broker.chars_data("b")}));
  arg("Flag", stub::Broker::number_data(CMPI_boolean, 1));
  arg("Small", stub::Broker::number_data(CMPI_uint8, 255));
  arg("Signed", stub::Broker::number_data(CMPI_sint8, -128));
  arg("Echo", broker.chars_data("hi"));
  Widget_Provider::script.return_value = 3;

  // The lower-case name finds Make, so method names are matched without regard to case as well.
  ASSERT_EQ(invoke("make").rc, CMPI_RC_OK);
  EXPECT_FALSE(Widget_Provider::log.target_given);  // static: no target
  Test_Widget_Make_method* r = logged<Test_Widget_Make_method>(Widget_Provider::log.record);
  ASSERT_NE(r, nullptr);
  EXPECT_STREQ(r->Text.value.c_str(), "hello");
  EXPECT_EQ(r->Count.value, 4000000000u);
  EXPECT_TRUE(r->When.value.is_interval());
  EXPECT_EQ(r->When.value.ascii(), "00000000103000.000000:000");
  ASSERT_EQ(r->Codes.value.size(), 2u);
  EXPECT_EQ(r->Codes.value[1], 4);
  ASSERT_EQ(r->Tags.value.size(), 2u);
  EXPECT_STREQ(r->Tags.value[1].c_str(), "b");
  EXPECT_TRUE(r->Flag.value);
  EXPECT_EQ(r->Small.value, 255);
  EXPECT_EQ(r->Signed.value, -128);

  // Out parameters and the return value.
  ASSERT_EQ(out->args.size(), 1u);
  EXPECT_EQ(out->args[0].name, "Echo");
  EXPECT_EQ(stub::Broker::text_of(out->args[0].data), "hi!");
  ASSERT_EQ(result->data.size(), 1u);
  EXPECT_EQ(result->data[0].type, CMPI_uint32);
  EXPECT_EQ(result->data[0].value.uint32, 3u);
  EXPECT_EQ(result->done, 1);
}

TEST_F(AdapterMethods, MissingAndNullArgumentsStayNull) {
  // An argument that is present but null must end up like one that was never sent, as When and
  // Echo are here.
  arg("Count", broker.null_data(CMPI_uint32));
  arg("Text", broker.string_data(""));
  ASSERT_EQ(invoke("Make").rc, CMPI_RC_OK);
  Test_Widget_Make_method* r = logged<Test_Widget_Make_method>(Widget_Provider::log.record);
  EXPECT_TRUE(r->Count.is_null());
  EXPECT_FALSE(r->Text.is_null());  // an empty text is a value
  EXPECT_TRUE(r->When.is_null());
  EXPECT_TRUE(r->Echo.is_null());
  EXPECT_TRUE(out->args.empty());  // the null Echo is left out
}

TEST_F(AdapterMethods, TargetKeysAndOutReferences) {
  arg("Level", stub::Broker::number_data(CMPI_uint16, 2));
  Widget_Provider::script.give_job = true;
  Widget_Provider::script.return_value = 2;
  ASSERT_EQ(invoke("Reset", keyed_path("w7", 3)).rc, CMPI_RC_OK);
  ASSERT_TRUE(Widget_Provider::log.target_given);
  Test_Widget* target = logged<Test_Widget>(Widget_Provider::log.target);
  EXPECT_STREQ(target->Name.value.c_str(), "w7");
  EXPECT_EQ(target->Slot.value, 3);

  ASSERT_EQ(out->args.size(), 2u);
  // Outputs are looked up by name, so the test does not depend on whether Job or Note comes first.
  const CMPIData* job = out->arg("Job");
  ASSERT_NE(job, nullptr);
  ASSERT_EQ(job->type, CMPI_ref);
  const CMPIObjectPath* op = job->value.ref;
  // The path is read back through its function table, as a broker's client would do it. The null
  // arguments mean that no status is asked for.
  EXPECT_STREQ(op->ft->getNameSpace(op, nullptr)->ft->getCharPtr(op->ft->getNameSpace(op, nullptr), nullptr),
               "root/test");
  CMPIString* cn = op->ft->getClassName(op, nullptr);
  EXPECT_STREQ(cn->ft->getCharPtr(cn, nullptr), "Test_Widget");
  EXPECT_EQ(stub::Broker::text_of(op->ft->getKey(op, "Name", nullptr)), "job-1");
  EXPECT_EQ(op->ft->getKey(op, "Slot", nullptr).value.uint16, 9);
  EXPECT_EQ(stub::Broker::text_of(*out->arg("Note")), "level taken");
  EXPECT_EQ(result->data[0].value.uint32, 2u);

  // Without a level no note and no job: nothing null goes out.
  in->args.clear();
  Widget_Provider::script.give_job = false;
  ASSERT_EQ(invoke("Reset", keyed_path()).rc, CMPI_RC_OK);
  EXPECT_TRUE(out->args.empty());
}

// The path carries Name but not Slot. A non-static method needs its full key, so the call is
// refused and the message names the missing key.
TEST_F(AdapterMethods, NonStaticMethodNeedsTheKeys) {
  CMPIStatus st = invoke("Reset", path({{"Name", broker.string_data("w1")}}));
  EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER);
  EXPECT_NE(message_of(st).find("Slot"), std::string::npos);
  EXPECT_EQ(Widget_Provider::log.record, nullptr);
}

TEST_F(AdapterMethods, UnknownMethodsAreNotFound) {
  // No such method in the class: the procedure is not called at all.
  for (const char* name : {"Nothing", "Mak", "MakeMore", ""}) {
    CMPIStatus st = invoke(name);
    EXPECT_EQ(st.rc, CMPI_RC_ERR_METHOD_NOT_FOUND) << name;
    EXPECT_EQ(Widget_Provider::log.calls.size(), 1u) << name;  // the load only
  }
  // This call bypasses invoke, so the result is renewed by hand, while the output list is the one
  // left by the last pass of the loop.
  result = broker.new_result();
  EXPECT_EQ(method_mi->ft->invokeMethod(method_mi, ctx(), &result->head, &path()->head, nullptr, &in->head,
                                        &out->head)
                .rc,
            CMPI_RC_ERR_METHOD_NOT_FOUND);
}

TEST_F(AdapterMethods, ProcedureStatusesMapToCMPICodes) {
  struct Case {
    int status;
    CMPIrc rc;
  } cases[] = {{-1, CMPI_RC_ERR_METHOD_NOT_FOUND},
               {131, CMPI_RC_ERR_NOT_SUPPORTED},
               {61, CMPI_RC_ERR_NOT_SUPPORTED},
               {1, CMPI_RC_ERR_FAILED}};
  // With Echo set, a successful call would produce an output, which gives the check for an empty
  // output list its meaning.
  arg("Echo", broker.string_data("x"));
  for (const Case& c : cases) {
    Widget_Provider::script.status = c.status;
    EXPECT_EQ(invoke("Make").rc, c.rc) << c.status;
    // A failed call hands back neither outputs nor a return value.
    EXPECT_TRUE(out->args.empty());
    EXPECT_TRUE(result->data.empty());
    EXPECT_EQ(result->done, 0);
  }
}

TEST_F(AdapterMethods, NullReturnValueIsNotReturned) {
  Widget_Provider::script.set_return_value = false;
  ASSERT_EQ(invoke("Make").rc, CMPI_RC_OK);
  EXPECT_TRUE(result->data.empty());
  // Leaving out the return value does not leave the result open: it is still marked done, unlike
  // after a failure.
  EXPECT_EQ(result->done, 1);
}

TEST_F(AdapterMethods, BadArgumentsAreInvalidParametersAndReachNoProcedure) {
  // Types must match exactly. A uint16 of 5 is refused for the uint32 Count although the value
  // would fit, and text that looks like a datetime is no substitute for a datetime value. Array
  // items are checked one by one, so a single wrong or null item spoils the whole argument.
  struct Case {
    const char* name;
    CMPIData data;
  } cases[] = {
      {"Count", broker.string_data("5")},
      {"Count", stub::Broker::number_data(CMPI_uint16, 5)},
      {"Count", stub::Broker::number_data(CMPI_sint32, 5)},
      {"Text", stub::Broker::number_data(CMPI_uint32, 5)},
      {"When", broker.string_data("00000000103000.000000:000")},
      {"When", broker.datetime_data("not a datetime at all...")},
      {"Codes", stub::Broker::number_data(CMPI_uint16, 1)},
      {"Codes", uint16_array({1}, CMPI_uint32)},
      {"Tags", string_array({broker.string_data("a"), stub::Broker::number_data(CMPI_uint8, 1)})},
      {"Tags", string_array({broker.null_data(CMPI_string)})},
      {"Tags", broker.string_data("a")},
      {"Flag", stub::Broker::number_data(CMPI_uint8, 1)},
      {"Signed", stub::Broker::number_data(CMPI_uint8, 1)},
      {"Unknown", broker.string_data("x")},
      {"return_value", stub::Broker::number_data(CMPI_uint32, 0)},  // not an input
  };
  for (const Case& c : cases) {
    in->args.clear();
    // A good argument goes first to show that one bad argument is enough to stop the call. In the
    // Text row this makes two arguments of that name, and the bad second one still has to be
    // caught.
    arg("Text", broker.string_data("fine"));
    arg(c.name, c.data);
    CMPIStatus st = invoke("Make");
    EXPECT_EQ(st.rc, CMPI_RC_ERR_INVALID_PARAMETER) << c.name;
    EXPECT_NE(message_of(st).find(c.name), std::string::npos) << message_of(st);
    EXPECT_EQ(Widget_Provider::log.record, nullptr) << c.name;
  }
}

// Sending an output-only parameter is tolerated as long as it is null; with a value it becomes an
// invalid parameter.
TEST_F(AdapterMethods, OutputOnlyParameterSentWithoutValueIsIgnored) {
  arg("Job", broker.null_data(CMPI_ref));
  EXPECT_EQ(invoke("Reset", keyed_path()).rc, CMPI_RC_OK);
  in->args.clear();
  arg("Note", broker.string_data("x"));
  EXPECT_EQ(invoke("Reset", keyed_path()).rc, CMPI_RC_ERR_INVALID_PARAMETER);
}

TEST_F(AdapterMethods, BrokerFailuresGiveErrorsNotCrashes) {
  arg("Level", stub::Broker::number_data(CMPI_uint16, 1));
  Widget_Provider::script.give_job = true;
  // Each factory call of the conversion back (the job's path, the note; the
  // path's string key goes as characters) fails in turn; then everything
  // goes through.
  int failures = 0;
  // With n = 0 the first counted call fails, with n = 1 the second, and with n = 2 the request
  // succeeds and ends the loop, hence two failures. The limit of 10 stops the loop if success
  // never comes.
  for (int n = 0; n < 10; ++n) {
    broker.fail_after = n;
    CMPIStatus st = invoke("Reset", keyed_path());
    // Failures are switched off before the status is examined, so that the checks themselves do
    // not run into them.
    broker.fail_after = -1;
    if (st.rc == CMPI_RC_OK) break;
    ++failures;
    EXPECT_EQ(st.rc, CMPI_RC_ERR_FAILED) << n;
    // A result that was only partly converted must not be marked as complete.
    EXPECT_EQ(result->done, 0) << n;
  }
  EXPECT_EQ(failures, 2);
}

}  // namespace
