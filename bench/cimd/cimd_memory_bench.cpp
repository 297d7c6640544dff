// Memory of a zarn-cimd process (a child of the benchmark, so that the
// client's copy of the answers does not count) through repeated
// EnumerateInstances of 5,000 jobs, anonymous, on loopback:
//
//   Host/LargeEnumeration   answer_bytes       size of one answer
//                           peak_growth_bytes  the host's peak resident
//                                              memory (VmHWM) during the
//                                              first enumeration over its
//                                              resident memory before it:
//                                              goal peak_ratio (the two
//                                              divided) at most 2
//                           rss_first_bytes, rss_last_bytes   resident
//                                              memory after the first and
//                                              the twentieth enumeration:
//                                              goal rss_ratio at most 1.5
//                           seconds_per_enumeration
//   Host/LargeNameEnumeration   the same through EnumerateInstanceNames of
//                           the jobs, with the same goals
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"

using namespace cimd_test;

namespace {

const int kJobs = 5000;
const int kEnumerations = 20;

// A field of /proc/PID/status in bytes (its value is in kB).
double statusBytes(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atof(line.c_str() + field.size() + 1) * 1024;
  }
  return -1;
}

std::string value(const char* name, const std::string& v) {
  return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + v + "</VALUE></PARAMVALUE>";
}

void largeEnumeration(benchmark::State& state, const char* method) {
  const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/" + method;
  layOutRoot(root);
  CimdProcess host(root, {{"authentication", "none"}});
  if (!host.running()) return state.SkipWithError(("zarn-cimd did not start: " + host.log()).c_str());
  const std::string create = extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"),
                                           value("ObjectPath", "root/cimv2:ZARN_SchedulerService") +
                                               value("MethodName", "StartService") + value("RunDay", "28") +
                                               value("RunMonth", "11"));
  for (int i = 0; i < kJobs; ++i) {
    if (httpPost(host.port(), cimHeaders("Create", "root/cimv2:ZARN_ScheduledJob"), create).status != 200)
      return state.SkipWithError("a job could not be created");
  }
  const std::string enumerate =
      intrinsicCall(method, "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_ScheduledJob\"/></IPARAMVALUE>");
  const auto headers = cimHeaders(method, "root/cimv2");
  const pid_t pid = host.pid();
  double answer = 0, before = 0, peak = 0, first = 0, last = 0, seconds = 0;
  for (auto _ : state) {
    before = statusBytes(pid, "VmRSS");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEnumerations; ++i) {
      const HttpAnswer a = httpPost(host.port(), headers, enumerate);
      if (a.status != 200 || a.body.find("</IRETURNVALUE>") == std::string::npos)
        return state.SkipWithError("an enumeration failed");
      if (i == 0) {
        answer = static_cast<double>(a.body.size());
        peak = statusBytes(pid, "VmHWM");
        first = statusBytes(pid, "VmRSS");
      }
    }
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / kEnumerations;
    last = statusBytes(pid, "VmRSS");
  }
  state.counters["answer_bytes"] = answer;
  state.counters["peak_growth_bytes"] = peak - before;
  state.counters["peak_ratio"] = (peak - before) / answer;
  state.counters["rss_before_bytes"] = before;
  state.counters["rss_first_bytes"] = first;
  state.counters["rss_last_bytes"] = last;
  state.counters["rss_ratio"] = last / first;
  state.counters["seconds_per_enumeration"] = seconds;
}

void Host_LargeEnumeration(benchmark::State& state) { largeEnumeration(state, "EnumerateInstances"); }
void Host_LargeNameEnumeration(benchmark::State& state) { largeEnumeration(state, "EnumerateInstanceNames"); }

}  // namespace

BENCHMARK(Host_LargeEnumeration)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(Host_LargeNameEnumeration)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
