// Indications routed on providers' threads while clients create and delete
// subscriptions: every indication reaches the subscriptions there are when
// it is routed, in order per listener, and nothing races.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "ExportListener.h"
#include "FreePort.h"
#include "SubscriptionFakes.h"
#include "zarn/cimxml/delivery/ListenerDelivery.h"
#include "support/TempDir.h"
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

// The subscriptions of "testhost", serving root/cimv2, over the given parts.
InteropSubscriptions::Parts partsOf(const ClassRepository& classes, SubscriptionStore& store,
                                    FilterActivation& activation, SubscriberRights& rights,
                                    IndicationDelivery& delivery, IndicationRouter& router) {
  // Parts holds the addresses of what the caller passes, so each of these objects must outlive the
  // InteropSubscriptions made from it. Both tests declare them before it, and locals are destroyed
  // in reverse order.
  InteropSubscriptions::Parts parts;
  parts.classes = &classes;
  parts.store = &store;
  parts.activation = &activation;
  parts.rights = &rights;
  parts.delivery = &delivery;
  parts.router = &router;
  parts.systemName = "testhost";
  // The same namespace the tests give to router.route().
  parts.sourceNameSpaces = {"root/cimv2"};
  return parts;
}

// Sets just the Name; callers add the query or the destination before create(). Subscriptions are
// not built with it, because they are identified by their Filter and Handler references.
CimInstance named(const char* cls, const std::string& name) {
  CimInstance i(CimObjectPath("root/interop", cls));
  i.set("Name", CimValue::string(name));
  return i;
}

TEST(IndicationRouterConcurrency, RoutingWhileSubscriptionsComeAndGo) {
  zarn_test::TempDir dir;
  ClassRepository classes;
  std::string error;
  ASSERT_TRUE(loadClassesWithIndications(dir.path(), &classes, &error)) << error;
  RecordingActivation activation;
  RecordingDelivery delivery;
  SubscriberRights rights([] { return std::string("keeper"); });
  SubscriptionStore store(dir.path() + "/subscriptions", classes);
  IndicationRouter router(classes, rights, delivery);
  InteropSubscriptions subs(partsOf(classes, store, activation, rights, delivery, router));
  // Called once, before the first create() and before any other thread exists.
  subs.load();

  // One lasting subscription, which must see every indication in order.
  const CallContext alice = CallContext::forUser("alice");
  // The filter and the destination come first because the subscription refers to the paths that
  // creating them returns. The result lists the subscription before the two it refers to, which is
  // the order the client thread removes them in. Failures are EXPECTs because gtest's ASSERT
  // macros cannot be used in a function that returns a value.
  auto make = [&](const std::string& name) {
    CimInstance f = named("CIM_IndicationFilter", name);
    f.set("Query", CimValue::string("SELECT * FROM CIM_InstIndication"));
    f.set("QueryLanguage", CimValue::string("DMTF:CQL"));
    CimInstance h = named("CIM_ListenerDestinationCIMXML", name);
    // The name ends the URL, and by that the checks at the end tell the lasting subscription's
    // deliveries from those of the passing ones.
    h.set("Destination", CimValue::string("http://127.0.0.1:1/" + name));
    CimObjectPath fp, hp, sp;
    EXPECT_FALSE(subs.create(alice, f, &fp).failed());
    EXPECT_FALSE(subs.create(alice, h, &hp).failed());
    CimInstance s(CimObjectPath("root/interop", "CIM_IndicationSubscription"));
    s.set("Filter", CimValue::reference(fp));
    s.set("Handler", CimValue::reference(hp));
    EXPECT_FALSE(subs.create(alice, s, &sp).failed());
    return std::vector<CimObjectPath>{sp, fp, hp};
  };
  // Made before the provider threads start, so even their first indications must reach it.
  make("lasting");

  const int kPerThread = 300;
  // Atomic because the main thread sets it while the client thread reads it.
  std::atomic<bool> done{false};
  std::vector<std::thread> providers;
  for (int t = 0; t < 2; ++t) {
    // The thread number is captured by value, since the loop changes its variable while the thread
    // runs; the other captures are references to locals that live past the joins. Identifiers are
    // the thread and its count, such as 1:17.
    providers.emplace_back([&, t] {
      for (int i = 0; i < kPerThread; ++i)
        router.route("root/cimv2", jobIndication("CIM_InstModification", "alice", std::to_string(t) + ":" + std::to_string(i)));
    });
  }
  std::thread client([&] {
    // Each round uses a new name, passing0, passing1 and so on. The flag is looked at between
    // rounds, so a round once begun also removes what it made.
    for (int round = 0; !done.load(); ++round) {
      const std::vector<CimObjectPath> made = make("passing" + std::to_string(round));
      for (const CimObjectPath& p : made) EXPECT_FALSE(subs.remove(alice, p).failed());
    }
  });
  // The providers are joined before the flag is set, so subscriptions keep coming and going for as
  // long as indications are routed. After the client's join no thread is left that could add to
  // the deliveries read below.
  for (std::thread& p : providers) p.join();
  done = true;
  client.join();

  // Order is promised within one thread, not between the two: 0:0, 1:0, 0:1 is good, while 0:1
  // before 0:0 is not. A thread's entry starts at zero when it is first looked up.
  std::map<int, int> next;  // per provider thread: the next number expected
  int lasting = 0;
  for (const auto& d : delivery.delivered()) {
    if (d.destination.url != "http://127.0.0.1:1/lasting") continue;
    ++lasting;
    const std::string id = d.indication.get("IndicationIdentifier")->asString();
    const int thread = std::stoi(id.substr(0, id.find(':')));
    // For 1:17 this compares 17 with what thread 1 should send next. A lost, repeated or swapped
    // indication breaks the sequence at that point.
    EXPECT_EQ(std::stoi(id.substr(id.find(':') + 1)), next[thread]++) << id;
  }
  // The sequence check cannot notice indications missing at a thread's end, so the total is
  // checked as well: two threads of 300 make 600.
  EXPECT_EQ(lasting, 2 * kPerThread);
}

// The router in front of the real delivery: what a subscription's filter
// lets through reaches its listener as an export, in order, and another
// user's job does not. (One listener in the process: the shared
// cpp-httplib is not built for ThreadSanitizer, and two servers of it look
// like a race inside it.)
TEST(IndicationRouterConcurrency, RoutedIndicationsReachTheListenerAsExports) {
  zarn_test::TempDir dir;
  ClassRepository classes;
  std::string error;
  ASSERT_TRUE(loadClassesWithIndications(dir.path(), &classes, &error)) << error;
  // Declared before the delivery, and therefore destroyed after it: the listener is still there
  // while the delivery shuts down.
  ExportListener aliceListener;
  ASSERT_TRUE(aliceListener.ok());
  HostLog log(LogLevel::Off);
  ListenerDelivery delivery(log);
  RecordingActivation activation;
  SubscriberRights rights([] { return std::string("keeper"); });
  SubscriptionStore store(dir.path() + "/subscriptions", classes);
  IndicationRouter router(classes, rights, delivery);
  InteropSubscriptions subs(partsOf(classes, store, activation, rights, delivery, router));
  subs.load();
  // Bob's listener is down; it must not matter to Alice's.
  for (const std::string user : {"alice", "bob"}) {
    // Bob's URL names a port that was free when asked for and that this test starts no listener
    // on.
    const std::string url = user == "alice" ? aliceListener.url() : "http://127.0.0.1:" + std::to_string(freePort());
    CimInstance f = named("CIM_IndicationFilter", user);
    f.set("Query", CimValue::string("SELECT * FROM CIM_InstModification WHERE SourceInstance.JobStatus <> 'skip'"));
    f.set("QueryLanguage", CimValue::string("WQL"));
    CimInstance h = named("CIM_ListenerDestinationCIMXML", user);
    h.set("Destination", CimValue::string(url));
    CimObjectPath fp, hp, sp;
    ASSERT_FALSE(subs.create(CallContext::forUser(user), f, &fp).failed());
    ASSERT_FALSE(subs.create(CallContext::forUser(user), h, &hp).failed());
    CimInstance s(CimObjectPath("root/interop", "CIM_IndicationSubscription"));
    s.set("Filter", CimValue::reference(fp));
    s.set("Handler", CimValue::reference(hp));
    ASSERT_FALSE(subs.create(CallContext::forUser(user), s, &sp).failed());
  }
  // Of these five, Alice's listener may get 1 and 5. The filter's WHERE drops 2 for its status,
  // its FROM drops 3, which is a creation, and 4 is about Bob's job.
  router.route("root/cimv2", jobIndication("CIM_InstModification", "alice", "1"));
  router.route("root/cimv2", jobIndication("CIM_InstModification", "alice", "2", "skip"));
  router.route("root/cimv2", jobIndication("CIM_InstCreation", "alice", "3"));
  router.route("root/cimv2", jobIndication("CIM_InstModification", "bob", "4"));
  router.route("root/cimv2", jobIndication("CIM_InstModification", "alice", "5"));
  // Exports arrive in order, so waiting for the last one routed is enough: had 2, 3 or 4 been let
  // through by mistake, it would have arrived before 5 and would show in the list.
  ASSERT_TRUE(aliceListener.waitForIdentifier("5"));
  std::vector<std::string> alices;
  for (const ReceivedExport& r : aliceListener.received()) alices.push_back(indicationIdentifier(r.body));
  EXPECT_EQ(alices, (std::vector<std::string>{"1", "5"}));
}

}  // namespace
