// Every request kind sent through the broker to the fake provider module.
#include <gtest/gtest.h>

#include "FakeModule.h"

namespace ZARN {
namespace Host {
namespace {

using RequestsTest = FakeModuleTest;

// Sends enumerations, instance operations, queries and method calls through a broker to the fake
// provider and checks that values, status codes and messages arrive unchanged. Each test starts
// with a new broker that has Fake_Thing registered in root/cimv2; tests that need further classes
// register them first. The provider reports what it was given, such as the principal, the property
// list or the path, so an answer shows the request as the provider saw it and not just its
// outcome.
TEST_F(RequestsTest, EnumerationsCollectPathsAndTypedInstances) {
  RequestResult names = broker.enumerateInstanceNames(CallContext(), fakeClass());
  ASSERT_TRUE(names.ok()) << names.status.message;
  ASSERT_EQ(names.paths.size(), 2u);
  EXPECT_EQ(names.paths[0], fakeThing("a"));
  EXPECT_EQ(names.paths[1].toString(), "root/cimv2:Fake_Thing.Id=\"b\"");
  EXPECT_EQ(names.doneCount, 1u);

  RequestResult all = broker.enumerateInstances(CallContext::forUser("alice"), fakeClass());
  ASSERT_TRUE(all.ok());
  ASSERT_EQ(all.instances.size(), 2u);
  const CimInstance& a = all.instances[0];
  EXPECT_EQ(a.path(), fakeThing("a"));
  EXPECT_EQ(*a.get("Count"), CimValue::uint32(42));
  EXPECT_EQ(*a.get("Offset"), CimValue::sint8(-5));
  EXPECT_EQ(*a.get("Enabled"), CimValue::boolean(true));
  // A null property is present and has a type, so it can be dereferenced; get() gives nullptr for
  // one that is absent, as AskedFor is below.
  EXPECT_EQ(*a.get("Missing"), CimValue::null(CMPI_string));
  // Intervals count microseconds: 300000000 is five minutes.
  EXPECT_EQ(*a.get("Timeout"), CimValue::dateTime(CimDateTime::interval(300000000)));
  // The null element keeps its place between 2 and 7 instead of shortening the array.
  EXPECT_EQ(*a.get("Codes"),
            CimValue::array(CMPI_uint16, {CimValue::uint16(2), CimValue::null(CMPI_uint16),
                                          CimValue::uint16(7)}));
  EXPECT_EQ(a.get("Self")->asReference(), fakeThing("a"));
  EXPECT_EQ(*a.get("Principal"), CimValue::string("alice"));
  EXPECT_EQ(a.get("AskedFor"), nullptr);

  RequestResult some =
      broker.enumerateInstances(CallContext(), fakeClass(), std::vector<std::string>{"Count", "Id"});
  ASSERT_EQ(some.instances.size(), 2u);
  // The provider joins the names it received, each followed by a semicolon, so this also shows
  // that the list kept the client's order.
  EXPECT_EQ(*some.instances[0].get("AskedFor"), CimValue::string("Count;Id;"));
  EXPECT_EQ(some.instances[0].get("Principal"), nullptr);
}

TEST_F(RequestsTest, InstanceOperationsAndProviderErrors) {
  RequestResult got = broker.getInstance(CallContext(), fakeThing("x"));
  ASSERT_TRUE(got.ok());
  ASSERT_EQ(got.instances.size(), 1u);
  EXPECT_EQ(*got.instances[0].get("Id"), CimValue::string("x"));

  RequestResult missing = broker.getInstance(CallContext(), fakeThing("missing"));
  EXPECT_EQ(missing.status.rc, CMPI_RC_ERR_NOT_FOUND);
  EXPECT_EQ(missing.status.message, "no such thing");
  // A failed lookup leaves no half-filled instance behind, so callers may go by the status or by
  // the count.
  EXPECT_TRUE(missing.instances.empty());

  CimInstance thing(fakeThing("n1"));
  thing.set("Id", CimValue::string("n1")).set("Count", CimValue::uint32(1));
  RequestResult created = broker.createInstance(CallContext(), fakeThing("n1"), thing);
  ASSERT_TRUE(created.ok());
  ASSERT_EQ(created.paths.size(), 1u);
  EXPECT_EQ(created.paths[0], fakeThing("n1"));

  // The same instance with one more property makes the provider refuse. The refusal travels twice:
  // as the status of the request and as an error entry with its own id, severity and code.
  thing.set("Fail", CimValue::boolean(true));
  RequestResult refused = broker.createInstance(CallContext(), fakeThing("n1"), thing);
  EXPECT_EQ(refused.status.rc, CMPI_RC_ERR_FAILED);
  EXPECT_EQ(refused.status.message, "create refused");
  ASSERT_EQ(refused.errors.size(), 1u);
  EXPECT_EQ(refused.errors[0].messageId, "FAKE0001");
  EXPECT_EQ(refused.errors[0].message, "refused on purpose");
  EXPECT_EQ(refused.errors[0].severity, ErrorSevHigh);
  EXPECT_EQ(refused.errors[0].statusCode, CMPI_RC_ERR_FAILED);

  RequestResult modified = broker.modifyInstance(CallContext(), fakeThing("n1"), thing);
  EXPECT_EQ(modified.status.rc, CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_EQ(modified.status.message, "modify is not supported");

  EXPECT_TRUE(broker.deleteInstance(CallContext(), fakeThing("n1")).ok());
  // A path without keys names a class and no instance, so there is nothing to delete.
  EXPECT_EQ(broker.deleteInstance(CallContext(), fakeClass()).status.rc,
            CMPI_RC_ERR_INVALID_PARAMETER);

  RequestResult query = broker.execQuery(CallContext(), fakeClass(), "SELECT * FROM Fake_Thing", "WQL");
  ASSERT_EQ(query.instances.size(), 1u);
  EXPECT_EQ(*query.instances[0].get("Query"), CimValue::string("SELECT * FROM Fake_Thing"));
  EXPECT_EQ(broker.execQuery(CallContext(), fakeClass(), "x", "CQL").status.rc,
            CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED);
}

// With a list of served classes the broker asks their providers one after another until one finds
// the instance. The fake provider steers this by the id: "in-1" is found by MI 1 alone, so the
// first provider's "not found" must not end the search.
TEST_F(RequestsTest, GetInstanceThroughABaseClassAsksTheServedSubclassesInTurn) {
  ProviderRegistration sticky = fakeRegistration("Sticky_Provider");
  sticky.className = "Fake_Sticky";
  ASSERT_TRUE(broker.registerProvider(sticky).ok());
  const std::vector<std::string> served = {"Fake_Thing", "Fake_Sticky"};  // MIs 0 and 1
  auto base = [](const std::string& id) {
    return CimObjectPath("root/cimv2", "Fake_Base").addKey("Id", CimValue::string(id));
  };

  RequestResult got = broker.getInstance(CallContext(), base("in-1"), std::vector<std::string>{"Count"}, served);
  ASSERT_TRUE(got.ok()) << got.status.message;
  ASSERT_EQ(got.instances.size(), 1u);
  EXPECT_EQ(*got.instances[0].get("AskedBy"), CimValue::string("1"));
  // The provider gets the path as the client gave it.
  EXPECT_EQ(*got.instances[0].get("AskedClass"), CimValue::string("Fake_Base"));
  RequestResult anyone = broker.getInstance(CallContext(), base("x"), std::nullopt, served);
  ASSERT_EQ(anyone.instances.size(), 1u);
  EXPECT_EQ(*anyone.instances[0].get("AskedBy"), CimValue::string("0"));  // the first to find it

  // Which error wins when no provider finds the instance. A failure beats "not found" (fail-1),
  // and so does a class without a provider (in-2 with Fake_Nothing), though that class does not
  // stop a later one from answering (x). Keys that do not fit are reported when the one provider
  // asked says so, but give way to "not found" from another (the two bad-0 cases).
  const struct {
    const char* id;
    std::vector<std::string> classes;
    CMPIrc rc;
    const char* message;
  } cases[] = {
      {"missing", served, CMPI_RC_ERR_NOT_FOUND, "no such thing"},
      {"in-2", served, CMPI_RC_ERR_NOT_FOUND, "not mine"},
      {"fail-1", served, CMPI_RC_ERR_FAILED, "lookup failed"},
      {"bad-0", served, CMPI_RC_ERR_NOT_FOUND, "not mine"},
      {"bad-0", {"Fake_Thing"}, CMPI_RC_ERR_INVALID_PARAMETER, "keys do not fit"},
      {"x", {"Fake_Nothing", "Fake_Thing"}, CMPI_RC_OK, ""},
      {"in-2", {"Fake_Nothing", "Fake_Thing"}, CMPI_RC_ERR_INVALID_CLASS, "no provider for class Fake_Nothing"},
      {"x", {}, CMPI_RC_ERR_INVALID_CLASS, "no provider for class Fake_Base"},  // the path's own class
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    RequestResult r = broker.getInstance(CallContext(), base(c.id), std::nullopt, c.classes);
    EXPECT_EQ(r.status.rc, c.rc);
    EXPECT_EQ(r.status.message, c.message);
    // An instance comes back with success and with nothing else.
    EXPECT_EQ(r.instances.size(), c.rc == CMPI_RC_OK ? 1u : 0u);
  }
}

TEST_F(RequestsTest, MethodArgumentsTravelTypedBothWays) {
  CimObjectPath ref = fakeThing("r");
  // Values at the edge of their types would show a lost sign or a narrowing on the way: 255, -128
  // and 18446744073709551615, which does not fit a signed 64-bit integer. Nulls are sent both as a
  // whole argument and as an array element.
  const MethodArgs in = {
      {"S", CimValue::string("text")},
      {"U8", CimValue::uint8(255)},
      {"S8", CimValue::sint8(-128)},
      {"U64", CimValue::uint64(18446744073709551615ull)},
      {"R64", CimValue::real64(2.5)},
      {"C16", CimValue::char16(0x263A)},
      {"B", CimValue::boolean(false)},
      {"When", CimValue::dateTime(CimDateTime::timestamp(1704069000000000, 60))},
      {"Ref", CimValue::reference(ref)},
      {"Names", CimValue::array(CMPI_string, {CimValue::string("x"), CimValue::null(CMPI_string)})},
      {"Nothing", CimValue::null(CMPI_uint32)},
  };
  MethodResult r = broker.invokeMethod(CallContext(), fakeClass(), "Echo", in);
  ASSERT_TRUE(r.ok()) << r.status.message;
  // Echo returns the number of arguments it received, here 11, so the null argument must count
  // too.
  EXPECT_EQ(r.returnValue, CimValue::uint32(static_cast<CMPIUint32>(in.size())));
  ASSERT_EQ(r.outArgs.size(), in.size());
  for (const auto& arg : in) {
    // Looked up by name, so the order of the results is left open; the size check above rules out
    // extra ones.
    const CimValue* out = r.outArg(arg.first);
    ASSERT_NE(out, nullptr) << arg.first;
    EXPECT_EQ(*out, arg.second) << arg.first;
  }
}

TEST_F(RequestsTest, StaticAndInstanceTargetsAndMethodErrors) {
  MethodResult onClass = broker.invokeMethod(CallContext(), fakeClass(), "WhereAmI");
  // The number of keys tells the two kinds of target apart: none for a class, one for
  // Fake_Thing.Id="t".
  EXPECT_EQ(*onClass.outArg("Keys"), CimValue::uint32(0));
  EXPECT_EQ(*onClass.outArg("Class"), CimValue::string("Fake_Thing"));
  // A successful call may leave its return value unset; it then reads as null and is not an error.
  EXPECT_TRUE(onClass.returnValue.isNull());
  MethodResult onThing = broker.invokeMethod(CallContext(), fakeThing("t"), "WhereAmI");
  EXPECT_EQ(*onThing.outArg("Keys"), CimValue::uint32(1));
  EXPECT_EQ(*onThing.outArg("Path"), CimValue::string("root/cimv2:Fake_Thing.Id=\"t\""));

  MethodResult denied = broker.invokeMethod(CallContext(), fakeClass(), "Fail");
  EXPECT_EQ(denied.status.rc, CMPI_RC_ERR_ACCESS_DENIED);
  EXPECT_EQ(denied.status.message, "denied");
  MethodResult unknown = broker.invokeMethod(CallContext(), fakeClass(), "Nope");
  EXPECT_EQ(unknown.status.rc, CMPI_RC_ERR_METHOD_NOT_FOUND);
  // For an unknown method the message is the bare method name.
  EXPECT_EQ(unknown.status.message, "Nope");
}

TEST_F(RequestsTest, DateTimeTextBothWaysThroughTheProvider) {
  MethodResult r = broker.invokeMethod(
      CallContext(), fakeClass(), "DateTimes",
      {{"Text", CimValue::string("20240101013000.123456+060")},
       {"Micros", CimValue::uint64(90061000001)},
       {"Interval", CimValue::boolean(true)}});
  ASSERT_TRUE(r.ok()) << r.status.message;
  // Offset +060 means local time is 60 minutes ahead of UTC: 01:30:00.123456 is 00:30:00.123456
  // UTC, or 1704069000 seconds and 123456 microseconds since 1970.
  EXPECT_EQ(*r.outArg("Binary"), CimValue::uint64(1704069000123456ull));
  EXPECT_EQ(*r.outArg("IsInterval"), CimValue::boolean(false));
  // The offset survives the round trip; the text is not turned into UTC.
  EXPECT_EQ(r.outArg("Parsed")->asDateTime().toString(), "20240101013000.123456+060");
  // 90061000001 microseconds are 1 day, 1 hour, 1 minute, 1 second and 1 microsecond; the fixed
  // suffix :000 marks an interval.
  EXPECT_EQ(*r.outArg("Text"), CimValue::string("00000001010101.000001:000"));

  // Month 13 does not exist, so the text must be rejected and not carried over into the next year.
  MethodResult bad = broker.invokeMethod(CallContext(), fakeClass(), "DateTimes",
                                         {{"Text", CimValue::string("20241301000000.000000+000")}});
  EXPECT_EQ(bad.status.rc, CMPI_RC_ERR_INVALID_PARAMETER);
}

TEST_F(RequestsTest, ContextEntriesAndThePrincipal) {
  struct Case {
    CallContext ctx;
    const char* seen;
  };
  // No principal, an empty user name and an unauthenticated call must stay distinct for the
  // provider; merging them would let one pass for another.
  const Case cases[] = {
      {CallContext(), "missing"},
      {CallContext::forUser("bob"), "user:bob"},
      {CallContext::forUser(""), "user:"},
      {CallContext::unauthenticated(), "nochars"},
  };
  for (const Case& c : cases) {
    MethodResult r = broker.invokeMethod(c.ctx, fakeClass(), "WhoAmI");
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.returnValue, CimValue::string(c.seen));
  }
  CallContext ctx = CallContext::forUser("bob");
  ctx.set("Extra", CimValue::uint16(3));
  MethodResult r = broker.invokeMethod(ctx, fakeClass(), "WhoAmI");
  // The caller's own entry comes after the three standard ones, and the comparison of arrays fixes
  // that order.
  EXPECT_EQ(*r.outArg("Entries"),
            CimValue::array(CMPI_string, {CimValue::string(CMPIInvocationFlags),
                                          CimValue::string(CMPIInitNameSpace),
                                          CimValue::string(CMPIPrincipal),
                                          CimValue::string("Extra")}));
}

TEST_F(RequestsTest, RoutingErrors) {
  // The two errors differ: here the namespace is served but the class is unknown, while below no
  // registration covers root/other at all.
  EXPECT_EQ(broker.enumerateInstances(CallContext(), CimObjectPath("root/cimv2", "Other")).status.rc,
            CMPI_RC_ERR_INVALID_CLASS);
  EXPECT_EQ(broker.enumerateInstances(CallContext(), CimObjectPath("root/other", "Fake_Thing"))
                .status.rc,
            CMPI_RC_ERR_INVALID_NAMESPACE);
  // Class names ignore case, as CIM names do.
  EXPECT_TRUE(broker.enumerateInstances(CallContext(), CimObjectPath("root/cimv2", "FAKE_THING")).ok());

  ProviderRegistration methodsOnly = fakeRegistration();
  methodsOnly.className = "Fake_Methods";
  methodsOnly.instance = false;
  ASSERT_TRUE(broker.registerProvider(methodsOnly).ok());
  // The class is known but registered without instance support, so the answer is "not supported"
  // and not "invalid class"; method calls to it still work.
  EXPECT_EQ(broker.getInstance(CallContext(), CimObjectPath("root/cimv2", "Fake_Methods")).status.rc,
            CMPI_RC_ERR_NOT_SUPPORTED);
  EXPECT_TRUE(broker.invokeMethod(CallContext(), CimObjectPath("root/cimv2", "Fake_Methods"), "WhereAmI").ok());
}

TEST_F(RequestsTest, NamesGoToASinkAsTheyComeAndASinkThatTakesNoMoreEndsThem) {
  std::vector<CimObjectPath> taken;
  RequestResult names = broker.enumerateInstanceNames(CallContext(), fakeClass(), [&](CimObjectPath&& path) {
    taken.push_back(std::move(path));
    return true;
  });
  ASSERT_TRUE(names.ok()) << names.status.message;
  EXPECT_TRUE(names.paths.empty());
  ASSERT_EQ(taken.size(), 2u);
  EXPECT_EQ(taken[0], fakeThing("a"));
  EXPECT_EQ(taken[1].toString(), "root/cimv2:Fake_Thing.Id=\"b\"");

  int calls = 0;
  names = broker.enumerateInstanceNames(CallContext(), fakeClass(), [&](CimObjectPath&&) {
    ++calls;
    return false;
  });
  EXPECT_EQ(calls, 1) << "a sink that wanted no more was given more";
  EXPECT_TRUE(names.paths.empty());
}

}  // namespace
}  // namespace Host
}  // namespace ZARN
