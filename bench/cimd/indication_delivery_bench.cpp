// How long an indication takes from deliver() to a listener on 127.0.0.1
// that has it (the moment its HTTP server hands over the request), one
// event at a time:
//
//   Delivery_EventToListener/1    one listener: goal p99_ms at most 50
//   Delivery_EventToListener/10   the same event to 10 listeners at once,
//                                 until the last has it: the same goal
//
// and beside them, the floor: the same export body posted straight to the
// listener by a keep-alive HTTP client (Floor_HttpPost), until the listener
// has it.
#include <benchmark/benchmark.h>

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "ExportListener.h"
#include "zarn/cimxml/common/HostLog.h"
#include "zarn/cimxml/delivery/ExportMessage.h"
#include "zarn/cimxml/delivery/ListenerDelivery.h"

using namespace ZARN::CimXml;
using Clock = std::chrono::steady_clock;
using ZARN::Host::CimInstance;
using ZARN::Host::CimObjectPath;
using ZARN::Host::CimValue;

namespace {

// A run's CIM_InstModification, as the module sends one.
CimInstance indication(long n) {
  CimInstance job(CimObjectPath("root/cimv2", "ZARN_ScheduledJob"));
  job.set("InstanceID", CimValue::string("ZARN:job-" + std::to_string(n % 7)));
  job.set("Name", CimValue::string("nightly backup"));
  job.set("JobState", CimValue::uint16(4));
  job.set("ErrorCode", CimValue::uint16(0));
  job.set("ErrorDescription", CimValue::string(""));
  CimInstance previous = job;
  previous.set("JobState", CimValue::uint16(2));
  CimInstance i(CimObjectPath("root/interop", "CIM_InstModification"));
  i.set("IndicationIdentifier", CimValue::string("zarn:" + std::to_string(n)));
  i.set("IndicationTime", CimValue::dateTime(ZARN::Host::CimDateTime()));
  i.set("SourceInstance", CimValue::instance(job));
  i.set("PreviousInstance", CimValue::instance(previous));
  i.set("SourceInstanceHost", CimValue::string("localhost"));
  return i;
}

// Listeners that count what they got.
class Listeners {
 public:
  explicit Listeners(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      m_listeners.emplace_back(new cimd_test::ExportListener);
      m_listeners.back()->setOnReceipt([this](const cimd_test::ReceivedExport& r) {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_count;
        m_last = std::max(m_last, r.at);
        m_changed.notify_all();
      });
    }
  }
  bool ok() const {
    for (const auto& l : m_listeners)
      if (!l->ok()) return false;
    return true;
  }
  std::size_t size() const { return m_listeners.size(); }
  cimd_test::ExportListener& operator[](std::size_t i) { return *m_listeners[i]; }

  // Waits until `count` exports came in all; the moment the last came.
  Clock::time_point waitFor(std::size_t count) {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait(lock, [&] { return m_count >= count; });
    return m_last;
  }

 private:
  std::vector<std::unique_ptr<cimd_test::ExportListener>> m_listeners;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::size_t m_count = 0;
  Clock::time_point m_last;
};

void report(benchmark::State& state, std::vector<double>& ms) {
  if (ms.empty()) return;
  std::sort(ms.begin(), ms.end());
  state.counters["median_ms"] = ms[ms.size() / 2];
  state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  state.counters["max_ms"] = ms.back();
}

void Delivery_EventToListener(benchmark::State& state) {
  const std::size_t count = static_cast<std::size_t>(state.range(0));
  HostLog log(LogLevel::Warn);
  Listeners listeners(count);
  if (!listeners.ok()) {
    state.SkipWithError("no listener");
    return;
  }
  ListenerDelivery delivery(log);
  std::vector<ListenerDestination> destinations;
  for (std::size_t i = 0; i < count; ++i) destinations.push_back({"l" + std::to_string(i), listeners[i].url()});
  const DeliveryRetry retry;
  std::vector<double> ms;
  std::size_t expected = 0;
  long n = 0;
  for (auto _ : state) {
    const CimInstance event = indication(n++);
    const Clock::time_point start = Clock::now();
    for (const ListenerDestination& d : destinations) delivery.deliver(d, retry, event);
    expected += count;
    const Clock::time_point got = listeners.waitFor(expected);
    ms.push_back(std::chrono::duration<double, std::milli>(got - start).count());
  }
  report(state, ms);
}

void Floor_HttpPost(benchmark::State& state) {
  Listeners listeners(1);
  if (!listeners.ok()) {
    state.SkipWithError("no listener");
    return;
  }
  httplib::Client client("127.0.0.1", listeners[0].port());
  client.set_keep_alive(true);
  client.set_tcp_nodelay(true);
  httplib::Headers headers{{"CIMExport", "MethodRequest"}, {"CIMExportMethod", "ExportIndication"}};
  std::vector<double> ms;
  std::size_t expected = 0;
  long n = 0;
  for (auto _ : state) {
    ++n;
    const std::string body = exportIndicationRequest(indication(n), static_cast<unsigned long long>(n));
    const Clock::time_point start = Clock::now();
    auto answer = client.Post("/listener", headers, body, "application/xml; charset=\"utf-8\"");
    if (!answer || answer->status != 200) {
      state.SkipWithError("the listener did not answer");
      return;
    }
    const Clock::time_point got = listeners.waitFor(++expected);
    ms.push_back(std::chrono::duration<double, std::milli>(got - start).count());
  }
  report(state, ms);
}

}  // namespace

BENCHMARK(Delivery_EventToListener)->Arg(1)->Arg(10)->Iterations(2000)->UseRealTime();
BENCHMARK(Floor_HttpPost)->Iterations(2000)->UseRealTime();

BENCHMARK_MAIN();
