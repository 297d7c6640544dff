// zarnctl's list against the bare enumeration it is built on, over one
// zarn-cimd holding 10,000 jobs (anonymous, loopback):
//
//   Zarnctl/ListJson   seconds_zarnctl     one `zarnctl list --output json`,
//                                          the whole program: start, request,
//                                          answer read, jobs sorted, JSON
//                                          written
//                      seconds_floor       one EnumerateInstances of the same
//                                          jobs by the client library, with
//                                          the property list zarnctl asks
//                                          for: request, answer read into
//                                          instances
//                      ratio               seconds_zarnctl / seconds_floor:
//                                          goal at most 1.5
//
// (With every property the answer for 10,000 jobs is about 27 MB, beyond
// what the client library accepts, kMaxResponseSize; that is why list asks
// for its properties only.) Each figure is the median of its repetitions,
// taken in turns so that both see the same machine. The jobs are written into the store before the
// host starts, in the form the scheduler reads, so setting them up takes no
// 10,000 creations.
#include <benchmark/benchmark.h>
#include <json-c/json.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <vector>

#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "cimclient/EnumerateInstancesRequest.h"
#include "cimclient/EnumerateInstancesResponse.h"
#include "cimclient/HttpTransport.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

const int kJobs = 10000;
const int kRounds = 7;

std::string xmlAttribute(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '"': out += "&quot;"; break;
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The core service's runtime file with `kJobs` weekly jobs, each with a
// run's status text, as the scheduler stores them.
void writeStore(const std::string& root) {
  json_object* list = json_object_new_array();
  for (int i = 0; i < kJobs; ++i) {
    json_object* job = json_object_new_object();
    json_object_object_add(job, "InstanceID", json_object_new_string(("ZARN_ScheduledJob:" + std::to_string(i)).c_str()));
    json_object_object_add(job, "ObjectPath", json_object_new_string(
        "root/cimv2:ZARN_SchedulerService.SystemCreationClassName=\"ZARN_SchedulerService\",SystemName=\"ZARN\","
        "CreationClassName=\"ZARN_SchedulerService\",Name=\"Scheduler Service\""));
    json_object_object_add(job, "MethodName", json_object_new_string("StartService"));
    json_object_object_add(job, "TimeSubmitted", json_object_new_string("20240515103000.000000+120"));
    char interval[32];
    std::snprintf(interval, sizeof interval, "00000000%02d%02d00.000000:000", i % 24, i % 60);
    json_object_object_add(job, "RunStartInterval", json_object_new_string(interval));
    json_object_object_add(job, "JobRunTimes", json_object_new_int(i % 5));
    json_object_object_add(job, "RunDayOfWeek", json_object_new_int(1 + i % 7));
    json_object_object_add(job, "JobStatus", json_object_new_string("ReturnValue=0"));
    json_object_array_add(list, job);
  }
  json_object* store = json_object_new_object();
  json_object_object_add(store, "jobList", list);
  const std::string jobList = json_object_to_json_string_ext(store, JSON_C_TO_STRING_PLAIN);
  json_object_put(store);
  zarn_test::writeFile(root + "/var/lib/zarn/core/provider/provider-runtime.xml",
                       "<?xml version=\"1.0\" ?>\n<service><properties>"
                       "<property name=\"uniqueId\" value=\"" + std::to_string(kJobs) + "\"/>"
                       "<property name=\"jobList\" value=\"" + xmlAttribute(jobList) + "\"/>"
                       "</properties></service>\n");
}

// Runs zarnctl with its output going to a pipe that is read to its end;
// the bytes it wrote, -1 when it failed.
long long runZarnctl(const std::vector<std::string>& arguments) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    dup2(pipeFds[1], 1);
    close(pipeFds[0]);
    close(pipeFds[1]);
    std::vector<char*> argv;
    for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(pipeFds[1]);
  long long total = 0;
  char buffer[65536];
  ssize_t n;
  while ((n = read(pipeFds[0], buffer, sizeof buffer)) > 0) total += n;
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? total : -1;
}

// One EnumerateInstances through the client library; the number of
// instances read, -1 on failure.
long long enumerate(int port, const std::vector<std::string>& properties) {
  using namespace ZARN::CimClient;
  HttpRequest request;
  if (std::string error; !endpointUrl("http://127.0.0.1:" + std::to_string(port), request.url, error)) return -1;
  request.headers = {"Content-Type: application/xml; charset=utf-8", "CIMProtocolVersion: 1.0",
                     "CIMOperation: MethodCall", "Expect:"};
  for (const std::string& h : intrinsicHeaders("EnumerateInstances", "root/cimv2")) request.headers.push_back(h);
  request.body = buildEnumerateInstancesRequest("root/cimv2", "ZARN_ScheduledJob", properties, "1");
  HttpResponse response;
  std::string error;
  if (!httpPost(request, response, error) || response.status != 200 || response.tooLarge) return -1;
  InstancesResponse answer;
  if (!parseEnumerateInstancesResponse(response.body, answer, error) || answer.refused) return -1;
  return static_cast<long long>(answer.instances.size());
}

double seconds(const std::chrono::steady_clock::time_point& start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void Zarnctl_ListJson(benchmark::State& state) {
  const std::string root = std::string(std::getenv("ZARN_ROOT")) + "/zarnctl-bench";
  layOutRoot(root);
  writeStore(root);
  CimdProcess host(root, {{"authentication", "none"}});
  if (!host.running()) return state.SkipWithError(("zarn-cimd did not start: " + host.log()).c_str());
  const std::vector<std::string> zarnctl = {ZARNCTL_PROGRAM, "--url", "http://127.0.0.1:" + std::to_string(host.port()),
                                            "list", "--all", "--output", "json"};
  const std::vector<std::string> listed = {"InstanceID", "JobState", "ScheduledStartTime", "StartTime",
                                           "ErrorCode", "JobRunTimes", "RunMonth", "RunDay", "RunDayOfWeek",
                                           "RunStartInterval", "ObjectPath", "MethodName"};
  if (enumerate(host.port(), listed) != kJobs) return state.SkipWithError("the host does not list every job");
  std::vector<double> ctl, floor;
  long long bytes = 0;
  for (auto _ : state) {
    for (int round = 0; round < kRounds; ++round) {
      auto start = std::chrono::steady_clock::now();
      bytes = runZarnctl(zarnctl);
      ctl.push_back(seconds(start));
      if (bytes <= 0) return state.SkipWithError("zarnctl list failed");
      start = std::chrono::steady_clock::now();
      if (enumerate(host.port(), listed) != kJobs) return state.SkipWithError("an enumeration failed");
      floor.push_back(seconds(start));
    }
  }
  state.counters["jobs"] = kJobs;
  state.counters["json_bytes"] = static_cast<double>(bytes);
  state.counters["seconds_zarnctl"] = median(ctl);
  state.counters["seconds_floor"] = median(floor);
  state.counters["ratio"] = median(ctl) / median(floor);
}

}  // namespace

BENCHMARK(Zarnctl_ListJson)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
