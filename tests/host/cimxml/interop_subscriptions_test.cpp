// The subscriptions of the interop namespace without a host around them:
// what is created is stored, kept with its owner, activated as the owner,
// survives a restart, and reaches the delivery only for indications its
// filter and its owner's rights let through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "SubscriptionFakes.h"
#include "support/TempDir.h"
#include "zarn/cimxml/common/CimStatusCode.h"
#include "zarn/cimxml/subscriptions/IndicationRouter.h"
#include "zarn/cimxml/subscriptions/InteropSubscriptions.h"
#include "zarn/cimxml/subscriptions/SubscriptionStore.h"

using namespace ZARN::CimXml;
using namespace cimd_test;
using ZARN::Host::CallContext;
using ZARN::Host::CimInstance;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;

namespace {

const char kInterop[] = "root/interop";
const int kQueryLanguageNotSupported = 14;
const int kInvalidQuery = 15;

CimInstance filter(const std::string& name, const std::string& query, const std::string& language = "WQL") {
  CimInstance i(CimObjectPath(kInterop, "CIM_IndicationFilter"));
  i.set("Name", CimValue::string(name));
  i.set("Query", CimValue::string(query));
  i.set("QueryLanguage", CimValue::string(language));
  return i;
}

CimInstance destination(const std::string& name, const std::string& url) {
  CimInstance i(CimObjectPath(kInterop, "CIM_ListenerDestinationCIMXML"));
  i.set("Name", CimValue::string(name));
  i.set("Destination", CimValue::string(url));
  return i;
}

CimInstance subscription(const CimObjectPath& f, const CimObjectPath& h) {
  CimInstance i(CimObjectPath(kInterop, "CIM_IndicationSubscription"));
  i.set("Filter", CimValue::reference(f));
  i.set("Handler", CimValue::reference(h));
  return i;
}

class InteropSubscriptionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(loadClassesWithIndications(dir.path(), &classes, &error)) << error;
    start();
  }

  // A host's start: everything made anew from the same directory.
  void start() {
    subs.reset();
    router.reset();
    store.reset(new SubscriptionStore(dir.path() + "/subscriptions", classes));
    router.reset(new IndicationRouter(classes, rights, delivery));
    InteropSubscriptions::Parts parts;
    parts.classes = &classes;
    parts.store = store.get();
    parts.activation = &activation;
    parts.rights = &rights;
    parts.delivery = &delivery;
    parts.router = router.get();
    parts.systemName = "testhost";
    parts.sourceNameSpaces = {"root/cimv2"};
    parts.log = [this](const std::string& text) { logged.push_back(text); };
    subs.reset(new InteropSubscriptions(std::move(parts)));
    subs->load();
  }

  CimObjectPath create(const std::string& user, const CimInstance& instance) {
    CimObjectPath path;
    const SubscriptionOutcome o = subs->create(CallContext::forUser(user), instance, &path);
    EXPECT_FALSE(o.failed()) << o.code << " " << o.description;
    return path;
  }

  // A filter, a destination and the subscription joining them, as `user`.
  CimObjectPath subscribe(const std::string& user, const std::string& name, const std::string& query) {
    const CimObjectPath f = create(user, filter(name, query));
    const CimObjectPath h = create(user, destination(name, "http://127.0.0.1:1/" + name));
    return create(user, subscription(f, h));
  }

  std::vector<std::string> deliveredTo() const {
    std::vector<std::string> out;
    for (const auto& d : delivery.delivered())
      out.push_back(d.destination.url.substr(d.destination.url.rfind('/') + 1) + ":" +
                    d.indication.get("IndicationIdentifier")->asString());
    return out;
  }

  zarn_test::TempDir dir;
  ClassRepository classes;
  RecordingActivation activation;
  RecordingDelivery delivery;
  SubscriberRights rights{[] { return std::string("keeper"); }};
  std::unique_ptr<SubscriptionStore> store;
  std::unique_ptr<IndicationRouter> router;
  std::unique_ptr<InteropSubscriptions> subs;
  std::vector<std::string> logged;
};

TEST_F(InteropSubscriptionsTest, CreatedInstancesAreCompletedStoredPrivatelyAndSurviveARestart) {
  const CimObjectPath s =
      subscribe("alice", "a", "SELECT * FROM CIM_InstModification WHERE SourceInstance ISA ZARN_ScheduledJob");
  ASSERT_EQ(s.keys().size(), 2u);

  CimInstance got;
  ASSERT_FALSE(subs->get(CallContext::forUser("alice"), s, &got).failed());
  EXPECT_EQ(got.get("SubscriptionState")->asUnsigned(), 2u);
  EXPECT_EQ(got.get("DeliveryRetryAttempts")->asUnsigned(), 3u);
  EXPECT_EQ(got.get("DeliveryRetryInterval")->asUnsigned(), 20u);
  const CimObjectPath f = got.get("Filter")->asReference();
  EXPECT_EQ(f.nameSpace(), kInterop);
  EXPECT_EQ(f.key("SystemName")->asString(), "testhost");
  EXPECT_EQ(f.key("CreationClassName")->asString(), "CIM_IndicationFilter");
  EXPECT_EQ(f.key("SystemCreationClassName")->asString(), "CIM_ComputerSystem");

  // Activated once, as its owner, for the FROM class in the served namespace.
  std::vector<RecordingActivation::Call> calls = activation.calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(calls[0].activate);
  EXPECT_EQ(calls[0].user, "alice");
  EXPECT_EQ(calls[0].nameSpace, "root/cimv2");
  EXPECT_EQ(calls[0].indicationClass, "CIM_InstModification");

  struct stat st;
  ASSERT_EQ(stat((dir.path() + "/subscriptions").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((dir.path() + "/subscriptions/1.xml").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  start();
  ASSERT_FALSE(subs->get(CallContext::forUser("alice"), s, &got).failed());
  EXPECT_EQ(subs->enumerate(CallContext::forUser("alice"), *classes.find("CIM_ManagedElement")).size(), 2u);
  calls = activation.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[1].activate);
  EXPECT_EQ(calls[1].user, "alice");

  // Still routed after the restart; deleting ends activation and routing.
  router->route("root/cimv2", jobIndication("CIM_InstModification", "alice", "1"));
  ASSERT_FALSE(subs->remove(CallContext::forUser("alice"), s).failed());
  router->route("root/cimv2", jobIndication("CIM_InstModification", "alice", "2"));
  EXPECT_EQ(deliveredTo(), std::vector<std::string>{"a:1"});
  calls = activation.calls();
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_FALSE(calls[2].activate);
  start();
  EXPECT_TRUE(subs->get(CallContext::forUser("alice"), s, &got).failed());
}

TEST_F(InteropSubscriptionsTest, WhatCannotBeServedIsRefusedAtCreate) {
  const CimObjectPath f = create("alice", filter("f", "SELECT * FROM CIM_InstCreation"));
  const CimObjectPath h = create("alice", destination("h", "http://127.0.0.1:1/"));
  CimObjectPath missing = f;
  missing.addKey("Name", CimValue::string("none"));
  CimInstance disabled = subscription(f, h);
  disabled.set("SubscriptionDuration", CimValue::uint64(60));
  CimInstance noName = filter("", "SELECT * FROM CIM_InstCreation");
  struct Case {
    const char* what;
    CimInstance instance;
    int code;
  } cases[] = {
      {"a query beyond what is evaluated", filter("x1", "SELECT * FROM CIM_InstCreation WHERE SourceInstance.Priority > 3"),
       CIM_NOT_SUPPORTED},
      {"a property list", filter("x2", "SELECT IndicationIdentifier FROM CIM_InstCreation"), CIM_NOT_SUPPORTED},
      {"not a query", filter("x3", "DELETE FROM CIM_InstCreation"), kInvalidQuery},
      {"another language", filter("x4", "SELECT * FROM CIM_InstCreation", "SQL-92"), kQueryLanguageNotSupported},
      {"a class that does not exist", filter("x5", "SELECT * FROM CIM_NoSuchIndication"), kInvalidQuery},
      {"a class that is no indication", filter("x6", "SELECT * FROM ZARN_ScheduledJob"), kInvalidQuery},
      {"no Name", noName, CIM_INVALID_PARAMETER},
      {"the same filter again", filter("f", "SELECT * FROM CIM_InstCreation"), CIM_ALREADY_EXISTS},
      {"a listener that is no URL", destination("d1", "listener.example:5999"), CIM_INVALID_PARAMETER},
      {"a listener of another scheme", destination("d2", "ftp://listener.example/"), CIM_INVALID_PARAMETER},
      {"a subscription to no filter", subscription(missing, h), CIM_INVALID_PARAMETER},
      {"a subscription that expires", disabled, CIM_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CimObjectPath path;
    EXPECT_EQ(subs->create(CallContext::forUser("alice"), c.instance, &path).code, c.code);
  }
  // What is used cannot go before what uses it.
  create("alice", subscription(f, h));
  EXPECT_EQ(subs->create(CallContext::forUser("alice"), subscription(f, h), &missing).code, CIM_ALREADY_EXISTS);
  EXPECT_EQ(subs->remove(CallContext::forUser("alice"), f).code, CIM_FAILED);
  EXPECT_EQ(subs->remove(CallContext::forUser("alice"), h).code, CIM_FAILED);
  EXPECT_EQ(subs->enumerate(CallContext::forUser("alice"), *classes.find("CIM_IndicationFilter")).size(), 1u);
}

TEST_F(InteropSubscriptionsTest, AFilterTheProvidersRefuseMakesNoSubscription) {
  activation.refuseIn("root/cimv2");
  const CimObjectPath f = create("alice", filter("f", "SELECT * FROM CIM_InstCreation"));
  const CimObjectPath h = create("alice", destination("h", "http://127.0.0.1:1/"));
  CimObjectPath s;
  EXPECT_EQ(subs->create(CallContext::forUser("alice"), subscription(f, h), &s).code, CIM_NOT_SUPPORTED);
  EXPECT_TRUE(subs->enumerate(CallContext::forUser("alice"), *classes.find("CIM_IndicationSubscription")).empty());
  start();
  EXPECT_TRUE(subs->enumerate(CallContext::forUser("alice"), *classes.find("CIM_IndicationSubscription")).empty());
}

TEST_F(InteropSubscriptionsTest, OthersSubscriptionsAreInvisibleAndCarryOnlyTheirOwnersJobs) {
  const CimObjectPath a = subscribe("alice", "alice", "SELECT * FROM CIM_InstIndication");
  subscribe("keeper", "keeper", "SELECT * FROM CIM_InstIndication");
  subscribe("bob", "bob", "SELECT * FROM CIM_InstCreation WHERE SourceInstance.JobStatus = 'New'");

  CimInstance got;
  EXPECT_EQ(subs->get(CallContext::forUser("bob"), a, &got).code, CIM_NOT_FOUND);
  EXPECT_EQ(subs->remove(CallContext::forUser("bob"), a).code, CIM_NOT_FOUND);
  const CimClass& any = *classes.find("CIM_IndicationSubscription");
  EXPECT_EQ(subs->enumerate(CallContext::forUser("bob"), any).size(), 1u);
  EXPECT_EQ(subs->enumerate(CallContext::forUser("keeper"), any).size(), 3u);
  EXPECT_EQ(subs->enumerate(CallContext(), any).size(), 3u);  // nobody authenticated: nobody told apart
  // Bob may not hang his listener on Alice's filter.
  const CimObjectPath bobs = create("bob", destination("bob2", "http://127.0.0.1:1/bob2"));
  CimObjectPath s;
  EXPECT_EQ(subs->create(CallContext::forUser("bob"), subscription(a.key("Filter")->asReference(), bobs), &s).code,
            CIM_INVALID_PARAMETER);
  EXPECT_FALSE(subs->referencing(CallContext::forUser("alice"), a.key("Filter")->asReference(), "Filter").empty());
  EXPECT_TRUE(subs->referencing(CallContext::forUser("bob"), a.key("Filter")->asReference(), "").empty());
  EXPECT_TRUE(subs->referencing(CallContext::forUser("alice"), a.key("Filter")->asReference(), "Handler").empty());

  router->route("root/cimv2", jobIndication("CIM_InstCreation", "alice", "1", "New"));
  router->route("root/cimv2", jobIndication("CIM_InstModification", "bob", "2"));
  router->route("root/cimv2", jobIndication("CIM_InstCreation", "bob", "3", "New"));
  router->route("root/cimv2", jobIndication("CIM_InstCreation", "bob", "4", "Running"));
  // A filter that names no source namespace listens in all of them.
  router->route("root/other", jobIndication("CIM_InstCreation", "alice", "5"));
  EXPECT_EQ(deliveredTo(), (std::vector<std::string>{"alice:1", "keeper:1", "keeper:2", "keeper:3", "bob:3",
                                                     "keeper:4", "alice:5", "keeper:5"}));
  // Alice's listener goes with her destination.
  ASSERT_FALSE(subs->remove(CallContext::forUser("alice"), a).failed());
  ASSERT_FALSE(subs->remove(CallContext::forUser("keeper"), a.key("Handler")->asReference()).failed());
  ASSERT_EQ(delivery.forgotten().size(), 1u);
}

TEST_F(InteropSubscriptionsTest, AStoredFileThatDoesNotReadIsReportedAndTheRestLoads) {
  subscribe("alice", "a", "SELECT * FROM CIM_InstCreation");
  zarn_test::writeFile(dir.path() + "/subscriptions/7.xml", "<SUBSCRIPTION.ENTRY OWNER=\"x\"><INST");
  zarn_test::writeFile(dir.path() + "/subscriptions/8.xml",
                       "<SUBSCRIPTION.ENTRY><INSTANCE CLASSNAME=\"CIM_Nothing\"/></SUBSCRIPTION.ENTRY>");
  start();
  EXPECT_EQ(logged.size(), 2u);
  EXPECT_EQ(subs->enumerate(CallContext::forUser("alice"), *classes.find("CIM_ManagedElement")).size(), 2u);
  EXPECT_EQ(subs->enumerate(CallContext::forUser("alice"), *classes.find("CIM_IndicationSubscription")).size(), 1u);
  // New files do not take the names of the broken ones.
  subscribe("alice", "b", "SELECT * FROM CIM_InstCreation");
  EXPECT_EQ(zarn_test::readFile(dir.path() + "/subscriptions/7.xml"), "<SUBSCRIPTION.ENTRY OWNER=\"x\"><INST");
}

}  // namespace
