// The scheduling thread of a real zarn-cimd, each figure beside its floor:
//  - lateness: 50 jobs due at staggered seconds run a stub of the
//    method-invocation tool that writes the time it started; its lateness
//    is that time less the second it was due. Floor: the same stub started
//    by this program, that time less the moment of the start. Goal: p99 at
//    most 20 ms above the floor's p99.
//  - idle wake-ups: the voluntary context switches of the thread
//    "zarn-scheduler" (/proc/PID/task/TID/status) in 60 idle seconds, with
//    one job due hours ahead. Floor and goal: 0.
// Each benchmark runs once (it takes about a minute).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

const int kJobs = 50;
const char kUser[] = "bench";
const char kPassword[] = "bench-the-schedule";

double realNow() {
  struct timespec now {};
  clock_gettime(CLOCK_REALTIME, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

std::string tempRoot(const char* name) {
  std::string pattern = std::string("/tmp/zarn-bench-") + name + "-XXXXXX";
  std::vector<char> text(pattern.begin(), pattern.end());
  text.push_back('\0');
  return mkdtemp(text.data()) ? std::string(text.data()) : std::string();
}

// A root whose tool is the stub: it appends its method name (the job's
// number) and the time it started to ROOT/starts.
bool layOutStubRoot(const std::string& root) {
  layOutRoot(root);
  writeStackSettings(root, {{"job_users", kUser}});
  if (!addUser(root + "/users", kUser, kPassword)) return false;
  const std::string tool = root + "/share/zarn/zarn_invoke_method";
  unlink(tool.c_str());
  const std::string script = "#!/bin/sh\necho \"$4 $(date +%s.%N)\" >> '" + root + "/starts'\n";
  return zarn_test::writeFile(tool, script) && chmod(tool.c_str(), 0755) == 0;
}

std::string base64(const std::string& in) {
  static const char table[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = -6;
  for (unsigned char c : in) {
    value = (value << 8) | c;
    bits += 8;
    while (bits >= 0) {
      out += table[(value >> bits) & 63];
      bits -= 6;
    }
  }
  if (bits > -6) out += table[((value << 8) >> (bits + 8)) & 63];
  while (out.size() % 4 != 0) out += '=';
  return out;
}

std::string param(const char* name, const std::string& v) {
  return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + v + "</VALUE></PARAMVALUE>";
}

// "hh:mm:ss" of the local time `at` as the RunStartInterval of a Create.
std::string timeOfDay(time_t at) {
  struct tm fields {};
  localtime_r(&at, &fields);
  char text[32];
  std::snprintf(text, sizeof text, "00000000%02d%02d%02d.000000:000", fields.tm_hour, fields.tm_min, fields.tm_sec);
  return text;
}

bool create(const CimdProcess& host, const std::string& method, time_t at) {
  const std::string params = param("ObjectPath", "root/cimv2:ZARN_SchedulerService") + param("MethodName", method) +
                             param("JobRunTimes", "1") + param("RunStartInterval", timeOfDay(at));
  std::map<std::string, std::string> headers = cimHeaders("Create", "root/cimv2:ZARN_ScheduledJob");
  headers["Authorization"] = "Basic " + base64(std::string(kUser) + ":" + kPassword);
  const HttpAnswer a =
      httpPost(host.port(), headers, extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"), params));
  return a.body.find("<RETURNVALUE") != std::string::npos && a.body.find("<VALUE>0</VALUE></RETURNVALUE>") != std::string::npos;
}

std::vector<std::pair<int, double>> starts(const std::string& root) {
  std::vector<std::pair<int, double>> out;
  std::istringstream in(zarn_test::readFile(root + "/starts"));
  int number;
  double at;
  while (in >> number >> at) out.emplace_back(number, at);
  return out;
}

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * static_cast<double>(values.size() - 1) + 0.5));
  return values[at];
}

void BM_RunLatenessThroughCimd(benchmark::State& state) {
  const std::string root = tempRoot("lateness");
  if (root.empty() || !layOutStubRoot(root)) {
    state.SkipWithError("no root could be laid out");
    return;
  }
  // The floor: the stub started by itself, as many times.
  std::vector<double> floor;
  const std::string tool = root + "/share/zarn/zarn_invoke_method";
  for (int i = 0; i < kJobs; ++i) {
    const double began = realNow();
    const pid_t pid = fork();
    if (pid == 0) {
      execl(tool.c_str(), tool.c_str(), "-c", "x", "-m", "9999", static_cast<char*>(nullptr));
      _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::vector<std::pair<int, double>> seen = starts(root);
    if (!seen.empty()) floor.push_back(seen.back().second - began);
  }
  unlink((root + "/starts").c_str());

  std::vector<double> lateness;
  for (auto _ : state) {
    CimdProcess host(root, {{"password_file", root + "/users"}});
    if (!host.running()) {
      state.SkipWithError(("zarn-cimd did not start: " + host.log()).c_str());
      return;
    }
    // Due at the whole seconds from 5 s on, one a second, within today.
    const time_t first = time(nullptr) + 5;
    std::vector<time_t> due;
    for (int i = 0; i < kJobs; ++i) {
      due.push_back(first + i);
      if (!create(host, std::to_string(i), first + i)) {
        state.SkipWithError("a Create failed");
        return;
      }
    }
    const auto cap = std::chrono::steady_clock::now() + std::chrono::seconds(kJobs + 60);
    while (starts(root).size() < static_cast<size_t>(kJobs) && std::chrono::steady_clock::now() < cap)
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    for (const std::pair<int, double>& s : starts(root))
      if (s.first >= 0 && s.first < kJobs) lateness.push_back(s.second - static_cast<double>(due[s.first]));
    host.stop();
    state.SetIterationTime(1);
  }
  state.counters["runs"] = static_cast<double>(lateness.size());
  state.counters["late_p50_ms"] = percentile(lateness, 0.5) * 1e3;
  state.counters["late_p99_ms"] = percentile(lateness, 0.99) * 1e3;
  state.counters["late_max_ms"] = percentile(lateness, 1.0) * 1e3;
  state.counters["floor_p50_ms"] = percentile(floor, 0.5) * 1e3;
  state.counters["floor_p99_ms"] = percentile(floor, 0.99) * 1e3;
  state.counters["p99_above_floor_ms"] = (percentile(lateness, 0.99) - percentile(floor, 0.99)) * 1e3;
  if (lateness.size() != static_cast<size_t>(kJobs)) state.SkipWithError("not every job ran");
}

// The task id of the thread named `name` of process `pid`, or -1.
long threadNamed(pid_t pid, const std::string& name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::unique_ptr<FILE, int (*)(FILE*)> list(popen(("ls " + tasks).c_str(), "r"), pclose);
    char line[64];
    while (list && fgets(line, sizeof line, list.get()) != nullptr) {
      const long tid = std::atol(line);
      std::string comm = zarn_test::readFile(tasks + "/" + std::to_string(tid) + "/comm");
      if (!comm.empty() && comm.back() == '\n') comm.pop_back();
      if (comm == name) return tid;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return -1;
}

long switchesOf(pid_t pid, long tid) {
  std::istringstream in(zarn_test::readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/status"));
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, 24, "voluntary_ctxt_switches:") == 0) return std::atol(line.c_str() + 24);
  return -1;
}

void BM_IdleWakeUpsThroughCimd(benchmark::State& state) {
  const std::string root = tempRoot("idle");
  if (root.empty() || !layOutStubRoot(root)) {
    state.SkipWithError("no root could be laid out");
    return;
  }
  long wakeUps = -1;
  for (auto _ : state) {
    CimdProcess host(root, {{"password_file", root + "/users"}});
    if (!host.running()) {
      state.SkipWithError(("zarn-cimd did not start: " + host.log()).c_str());
      return;
    }
    // Due in three hours, or just before midnight when that is sooner.
    if (!create(host, "0", time(nullptr) + 3 * 3600)) {
      state.SkipWithError("the Create failed");
      return;
    }
    const long tid = threadNamed(host.pid(), "zarn-scheduler");
    if (tid < 0) {
      state.SkipWithError("no thread zarn-scheduler in zarn-cimd");
      return;
    }
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the Create's wake-up has passed
    const long before = switchesOf(host.pid(), tid);
    std::this_thread::sleep_for(std::chrono::seconds(60));
    const long after = switchesOf(host.pid(), tid);
    wakeUps = after - before;
    host.stop();
    state.SetIterationTime(60);
  }
  state.counters["wake_ups_in_60s"] = static_cast<double>(wakeUps);
  state.counters["floor"] = 0;
}

}  // namespace

BENCHMARK(BM_RunLatenessThroughCimd)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_IdleWakeUpsThroughCimd)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
