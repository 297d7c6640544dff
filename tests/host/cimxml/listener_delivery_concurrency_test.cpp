// Indications on their way to listeners: each listener gets its own in
// order; one that is down gets, once it is up, the newest of what was
// queued, and the drops are logged at most once a period; one that hangs
// holds up no other, nor forget() or the end of the delivery; a refused
// export is tried again and, refused for good, gives way to the next; HTTPS
// listeners are checked against the CA file.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <thread>

#include "ExportListener.h"
#include "FreePort.h"
#include "TlsIdentity.h"
#include "support/TempDir.h"
#include "zarn/cimxml/common/HostLog.h"
#include "zarn/cimxml/delivery/ListenerDelivery.h"

using namespace ZARN::CimXml;
using cimd_test::ExportListener;
using cimd_test::indicationIdentifier;
using ZARN::Host::CimInstance;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;

namespace {

const std::chrono::minutes kPatience(1);

// The host's log into a file the test reads back.
class LogFile {
 public:
  LogFile() : m_file(std::tmpfile()), m_log(LogLevel::Info, m_file) {}
  ~LogFile() { std::fclose(m_file); }
  HostLog& log() { return m_log; }

  std::string text() const {
    std::string out;
    char buffer[4096];
    off_t at = 0;
    for (ssize_t n; (n = pread(fileno(m_file), buffer, sizeof buffer, at)) > 0; at += n) out.append(buffer, n);
    return out;
  }

  std::vector<std::string> lines(const std::string& containing) const {
    std::vector<std::string> out;
    const std::string all = text();
    std::size_t start = 0;
    for (std::size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
      const std::string line = all.substr(start, end - start);
      if (line.find(containing) != std::string::npos) out.push_back(line);
    }
    return out;
  }

  // The log is a file, not an event to wait on: it is looked at until the
  // lines are there, for at most a minute.
  bool waitForLines(const std::string& containing, std::size_t count) const {
    const auto end = std::chrono::steady_clock::now() + kPatience;
    while (lines(containing).size() < count) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
  }

 private:
  std::FILE* m_file;
  HostLog m_log;
};

// A clock that moves only when the test moves it.
class TestClock {
 public:
  std::function<std::chrono::steady_clock::time_point()> function() {
    return [this] { return std::chrono::steady_clock::time_point(std::chrono::seconds(m_seconds.load())); };
  }
  void advance(std::chrono::seconds by) { m_seconds += by.count(); }

 private:
  std::atomic<long long> m_seconds{1000};
};

// Accepts connections (the kernel does, from its backlog) and never
// answers.
class SilentListener {
 public:
  SilentListener() : m_socket(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (bind(m_socket, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && listen(m_socket, 64) == 0 &&
        getsockname(m_socket, reinterpret_cast<sockaddr*>(&a), &n) == 0)
      m_port = ntohs(a.sin_port);
  }
  ~SilentListener() { close(m_socket); }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/silent"; }

 private:
  int m_socket;
  int m_port = 0;
};

CimInstance indication(const std::string& id) {
  CimInstance job(CimObjectPath("root/cimv2", "ZARN_ScheduledJob"));
  job.set("InstanceID", CimValue::string("ZARN:" + id));
  job.set("Name", CimValue::string("job <" + id + ">"));
  CimInstance i(CimObjectPath("root/interop", "CIM_InstCreation"));
  i.set("IndicationIdentifier", CimValue::string(id));
  i.set("SourceInstance", CimValue::instance(job));
  return i;
}

std::vector<std::string> identifiers(ExportListener& listener) {
  std::vector<std::string> out;
  for (const cimd_test::ReceivedExport& r : listener.received()) out.push_back(indicationIdentifier(r.body));
  return out;
}

// Runs `step` and fails (ending the test program, which a hung thread
// would otherwise keep) when it has not returned within a minute.
void returnsSoon(const char* what, std::function<void()> step) {
  std::promise<void> done;
  std::future<void> finished = done.get_future();
  std::thread runner([&] {
    step();
    done.set_value();
  });
  if (finished.wait_for(kPatience) != std::future_status::ready) {
    ADD_FAILURE() << what << " hangs";
    std::fprintf(stderr, "%s hangs\n", what);
    std::abort();
  }
  runner.join();
}

ListenerDeliveryOptions quickOptions() {
  ListenerDeliveryOptions o;
  o.shortestRetryInterval = std::chrono::milliseconds(1);
  return o;
}

const DeliveryRetry kQuickRetry{2, std::chrono::milliseconds(5)};

}  // namespace

TEST(ListenerDelivery, EachListenerGetsItsIndicationsInOrder) {
  LogFile log;
  ExportListener a, b;
  ASSERT_TRUE(a.ok() && b.ok());
  std::vector<std::string> sent;
  {
    ListenerDelivery delivery(log.log(), quickOptions());
    for (int i = 0; i < 25; ++i) {
      sent.push_back("n" + std::to_string(i));
      delivery.deliver({"a", a.url()}, kQuickRetry, indication("a-" + sent.back()));
      delivery.deliver({"b", b.url()}, kQuickRetry, indication("b-" + sent.back()));
    }
    ASSERT_TRUE(a.waitForCount(sent.size()));
    ASSERT_TRUE(b.waitForCount(sent.size()));
  }
  for (auto* listener : {&a, &b}) {
    const std::string prefix = listener == &a ? "a-" : "b-";
    std::vector<std::string> expected;
    for (const std::string& s : sent) expected.push_back(prefix + s);
    EXPECT_EQ(identifiers(*listener), expected);
    for (const cimd_test::ReceivedExport& r : listener->received()) {
      EXPECT_EQ(r.cimExport, "MethodRequest");
      EXPECT_EQ(r.cimExportMethod, "ExportIndication");
      EXPECT_EQ(r.contentType, "application/xml; charset=\"utf-8\"");
      EXPECT_NE(r.body.find("<PROPERTY NAME=\"SourceInstance\" TYPE=\"string\" EmbeddedObject=\"instance\">"
                            "<VALUE>&lt;INSTANCE CLASSNAME=\"ZARN_ScheduledJob\"&gt;"),
                std::string::npos)
          << r.body;
    }
  }
  EXPECT_TRUE(log.lines("[warn]").empty()) << log.text();
}

TEST(ListenerDelivery, ListenerThatComesUpGetsTheNewestQueuedAndDropsAreLoggedOncePerPeriod) {
  LogFile log;
  TestClock clock;
  const int port = cimd_test::freePort();
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/late";
  const std::size_t limit = 3;
  ListenerDeliveryOptions options = quickOptions();
  options.queueLimit = limit;
  options.clock = clock.function();
  auto delivery = std::make_unique<ListenerDelivery>(log.log(), options);

  // The first indication finds the listener down and spends its tries.
  delivery->deliver({"late", url}, kQuickRetry, indication("first"));
  ASSERT_TRUE(log.waitForLines("is unreachable", 1)) << log.text();
  EXPECT_EQ(log.lines("\"first\" not delivered after 3 tries").size(), 1u) << log.text();

  // Those after it wait; beyond the limit the oldest go, logged once while
  // the clock stands still however many go.
  int next = 0;
  for (; next < 10; ++next) delivery->deliver({"late", url}, kQuickRetry, indication(std::to_string(next)));
  ASSERT_TRUE(log.waitForLines("its queue is full", 1)) << log.text();
  EXPECT_EQ(log.lines("its queue is full").size(), 1u) << log.text();
  EXPECT_EQ(log.lines("its queue is full")[0].find("1 dropped") != std::string::npos, true) << log.text();

  // A period later, the next drop is logged with the count since.
  clock.advance(std::chrono::seconds(61));
  delivery->deliver({"late", url}, kQuickRetry, indication(std::to_string(next++)));
  ASSERT_TRUE(log.waitForLines("its queue is full", 2)) << log.text();
  EXPECT_EQ(log.lines("its queue is full").size(), 2u) << log.text();

  ExportListener listener(port);
  ASSERT_TRUE(listener.ok());
  const std::string last = std::to_string(next - 1);
  ASSERT_TRUE(listener.waitForIdentifier(last));
  returnsSoon("ending the delivery", [&] { delivery.reset(); });

  // In order, the newest among them; only the one in hand when the
  // listener came back may come beside the `limit` waiting.
  const std::vector<std::string> got = identifiers(listener);
  ASSERT_GE(got.size(), limit);
  ASSERT_LE(got.size(), limit + 1);
  for (std::size_t i = 0; i < limit; ++i)
    EXPECT_EQ(got[got.size() - limit + i], std::to_string(next - static_cast<int>(limit) + static_cast<int>(i)));
  for (std::size_t i = 1; i < got.size(); ++i) EXPECT_LT(std::stoi(got[i - 1]), std::stoi(got[i]));
  // Every indication is either delivered or counted as dropped.
  std::size_t dropped = 0;
  static const std::regex kCount(" (\\d+) dropped");
  for (const std::string& line : log.lines("its queue is full")) {
    std::smatch m;
    ASSERT_TRUE(std::regex_search(line, m, kCount)) << line;
    dropped += std::stoul(m[1].str());
  }
  EXPECT_EQ(dropped + got.size(), static_cast<std::size_t>(next)) << log.text();
  EXPECT_EQ(log.lines("answers again").size(), 1u) << log.text();
}

TEST(ListenerDelivery, HangingListenerHoldsUpNoOtherNorTheEnd) {
  LogFile log;
  SilentListener silent;
  ExportListener live;
  ASSERT_TRUE(live.ok());
  ListenerDeliveryOptions options = quickOptions();
  // Only cutting the connection ends a wait this long.
  options.client.timeout = std::chrono::hours(1);
  auto delivery = std::make_unique<ListenerDelivery>(log.log(), options);
  for (int i = 0; i < 5; ++i) delivery->deliver({"silent", silent.url()}, kQuickRetry, indication("s" + std::to_string(i)));
  for (int i = 0; i < 5; ++i) delivery->deliver({"live", live.url()}, kQuickRetry, indication("l" + std::to_string(i)));
  ASSERT_TRUE(live.waitForCount(5));
  EXPECT_EQ(identifiers(live), (std::vector<std::string>{"l0", "l1", "l2", "l3", "l4"}));

  // A forgotten destination's export in progress is cut; the key can be
  // used again at once.
  returnsSoon("forget", [&] { delivery->forget("silent"); });
  delivery->deliver({"silent", live.url()}, kQuickRetry, indication("again"));
  ASSERT_TRUE(live.waitForIdentifier("again"));

  for (int i = 0; i < 5; ++i) delivery->deliver({"silent-2", silent.url()}, kQuickRetry, indication("t" + std::to_string(i)));
  returnsSoon("ending the delivery", [&] { delivery.reset(); });
  EXPECT_EQ(log.lines("5 indications not delivered, delivery ends").size(), 2u) << log.text();
}

TEST(ListenerDelivery, RefusedExportIsTriedAgainThenGivesWayToTheNext) {
  LogFile log;
  ExportListener listener;
  ASSERT_TRUE(listener.ok());
  std::mutex mutex;
  std::map<std::string, int> seen;
  listener.setJudge([&](const std::string& body) {
    const std::string id = indicationIdentifier(body);
    std::lock_guard<std::mutex> lock(mutex);
    ++seen[id];
    return id == "good" || (id == "flaky" && seen[id] == 3);
  });
  {
    ListenerDelivery delivery(log.log(), quickOptions());
    for (const char* id : {"flaky", "poison", "good"}) delivery.deliver({"l", listener.url()}, kQuickRetry, indication(id));
    ASSERT_TRUE(listener.waitForIdentifier("good"));
  }
  EXPECT_EQ(identifiers(listener), (std::vector<std::string>{"flaky", "flaky", "flaky", "poison", "poison", "poison",
                                                             "good"}));
  EXPECT_EQ(log.lines("\"poison\" not delivered after 3 tries, dropped: the listener answered error 1").size(), 1u)
      << log.text();
  EXPECT_TRUE(log.lines("unreachable").empty()) << log.text();
}

TEST(ListenerDelivery, HttpsListenerIsCheckedAgainstTheCaFile) {
  zarn_test::TempDir dir;
  zarn_test::TlsIdentity rightName("IP:127.0.0.1", dir.file("listener.pem"));
  zarn_test::TlsIdentity otherCa("IP:127.0.0.1", dir.file("other.pem"));
  zarn_test::TlsIdentity wrongName("DNS:listener.example", dir.file("wrong-name.pem"));
  ASSERT_TRUE(rightName.ok() && otherCa.ok() && wrongName.ok());
  const struct {
    const char* what;
    zarn_test::TlsIdentity* served;
    std::string caFile;
    bool delivered;
  } cases[] = {
      {"the listener's own CA", &rightName, dir.file("listener.pem"), true},
      {"another CA", &rightName, dir.file("other.pem"), false},
      {"the system's CAs", &rightName, "", false},
      {"a certificate for another name", &wrongName, dir.file("wrong-name.pem"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LogFile log;
    ExportListener listener(0, SSL_CTX_get0_certificate(c.served->context()),
                            SSL_CTX_get0_privatekey(c.served->context()));
    ASSERT_TRUE(listener.ok());
    ListenerDeliveryOptions options = quickOptions();
    options.client.caFile = c.caFile;
    {
      ListenerDelivery delivery(log.log(), options);
      delivery.deliver({"tls", listener.url()}, DeliveryRetry{0, std::chrono::milliseconds(1)}, indication("secret"));
      if (c.delivered) {
        ASSERT_TRUE(listener.waitForIdentifier("secret"));
      } else {
        ASSERT_TRUE(log.waitForLines("\"secret\" not delivered after 1 tries", 1)) << log.text();
      }
    }
    EXPECT_EQ(listener.received().size(), c.delivered ? 1u : 0u);
  }
}
