// A job's Create through a real zarn-cimd while 10 subscriptions to job
// creations are active, each to a destination of its own on one live
// listener in this program, beside the floor: the same Create through a
// second zarn-cimd with no subscription. The two take turns in the same
// run, so both see the same machine and the same number of jobs.
//
//   Host_Create/Subscriptions:10   time per Create (the iteration time);
//                                  create_ms and floor_ms (means),
//                                  p99_ms and floor_p99_ms, and ratio
//                                  (create_ms / floor_ms): goal ratio at
//                                  most 1.2. delivered counts the
//                                  indications the listener got; it must
//                                  reach 10 per Create.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "CimPost.h"
#include "CimdProcess.h"
#include "ExportListener.h"
#include "HostRootLayout.h"
#include "SubscriptionClient.h"
#include "SubscriptionFakes.h"

using namespace cimd_test;
using Clock = std::chrono::steady_clock;

namespace {

const char kUser[] = "bench";
const char kPassword[] = "bench-the-indications";
const int kSubscriptions = 10;

std::string tempRoot(const char* name) {
  std::string pattern = std::string("/tmp/zarn-bench-") + name + "-XXXXXX";
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  return mkdtemp(text.data()) ? std::string(text.data()) : std::string();
}

std::unique_ptr<CimdProcess> startHost(const char* name) {
  const std::string root = tempRoot(name);
  if (root.empty()) return nullptr;
  layOutRoot(root);
  writeStackSettings(root, {{"job_users", kUser}});
  if (!addUser(root + "/users", kUser, kPassword)) return nullptr;
  std::unique_ptr<CimdProcess> host(new CimdProcess(
      root, {{"password_file", root + "/users"}, {"class_files", classFilesWithIndications(root)}, {"log_level", "warn"}}));
  return host->running() ? std::move(host) : nullptr;
}

std::string param(const char* name, const std::string& v) {
  return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + v + "</VALUE></PARAMVALUE>";
}

// A job due once at a time of day an hour ago, so not before tomorrow.
bool create(const CimdProcess& host) {
  const time_t at = time(nullptr) - 3600;
  struct tm fields {};
  localtime_r(&at, &fields);
  char interval[32];
  std::snprintf(interval, sizeof interval, "00000000%02d%02d%02d.000000:000", fields.tm_hour, fields.tm_min,
                fields.tm_sec);
  const std::string params = param("ObjectPath", "root/cimv2:ZARN_SchedulerService") + param("MethodName", "Bench") +
                             param("JobRunTimes", "1") + param("RunStartInterval", interval);
  std::map<std::string, std::string> headers = cimHeaders("Create", "root/cimv2:ZARN_ScheduledJob");
  headers["Authorization"] = "Basic " + base64(std::string(kUser) + ":" + kPassword);
  const HttpAnswer a =
      httpPost(host.port(), headers, extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"), params));
  return a.body.find("<VALUE>0</VALUE></RETURNVALUE>") != std::string::npos;
}

double millisecondsOf(const std::function<bool()>& step, bool* ok) {
  const Clock::time_point start = Clock::now();
  *ok = step() && *ok;
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double p99(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[std::min(v.size() - 1, v.size() * 99 / 100)];
}

double mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}

void Host_Create(benchmark::State& state) {
  std::unique_ptr<CimdProcess> subscribed = startHost("subscribed");
  std::unique_ptr<CimdProcess> bare = startHost("bare");
  ExportListener listener;
  if (!subscribed || !bare || !listener.ok()) {
    state.SkipWithError("a host or the listener did not start");
    return;
  }
  const SubscriptionClient client(subscribed->port(), kUser, kPassword);
  for (int i = 0; i < kSubscriptions; ++i) {
    const std::string n = std::to_string(i);
    const SubscriptionClient::Answer d = client.createDestination("bench-listener-" + n, listener.url() + "/" + n);
    const SubscriptionClient::Answer f = client.createFilter(
        "bench-creations-" + n, "SELECT * FROM CIM_InstCreation WHERE SourceInstance ISA ZARN_ScheduledJob");
    if (d.code != 0 || f.code != 0 || client.createSubscription(f.instanceName, d.instanceName).code != 0) {
      state.SkipWithError("the subscriptions could not be made");
      return;
    }
  }
  std::vector<double> withSubscriptions, floor;
  bool ok = true;
  for (auto _ : state) {
    const double ms = millisecondsOf([&] { return create(*subscribed); }, &ok);
    state.SetIterationTime(ms / 1e3);
    withSubscriptions.push_back(ms);
    floor.push_back(millisecondsOf([&] { return create(*bare); }, &ok));
  }
  if (!ok) {
    state.SkipWithError("a Create failed");
    return;
  }
  const std::size_t expected = withSubscriptions.size() * kSubscriptions;
  listener.waitForCount(expected);
  state.counters["create_ms"] = mean(withSubscriptions);
  state.counters["floor_ms"] = mean(floor);
  state.counters["p99_ms"] = p99(withSubscriptions);
  state.counters["floor_p99_ms"] = p99(floor);
  state.counters["ratio"] = mean(withSubscriptions) / mean(floor);
  state.counters["delivered"] = static_cast<double>(listener.received().size());
  state.counters["expected"] = static_cast<double>(expected);
}

}  // namespace

BENCHMARK(Host_Create)->ArgName("Subscriptions")->Arg(kSubscriptions)->Iterations(300)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
