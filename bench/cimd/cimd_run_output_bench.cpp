// Memory of a zarn-cimd process (a child of the benchmark) while one job
// run prints 30 MB, beside the same host while a run prints one line (the
// floor, measured first in the same process):
//
//   Host/RunOutput   floor_peak_bytes   the host's peak resident memory
//                                       (VmHWM) after a run that printed one
//                                       line and an enumeration of its job
//                    bulk_peak_bytes    the same after a run that printed
//                                       30 MB and an enumeration
//                    growth_bytes       the two apart: goal at most
//                                       allowed_bytes, 2 x job_output_limit
//                                       (65536) + 1 MB
//                    within_goal        1 when it is
//                    status_bytes       the JobStatus the answer carried
//                    store_bytes        the job store after the bulk run
//                    bulk_run_seconds   from the request to the stored end
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>

#include "CimPost.h"
#include "CimdProcess.h"
#include "HostRootLayout.h"
#include "support/TempDir.h"

using namespace cimd_test;

namespace {

const double kOutputLimit = 65536;

double statusBytes(pid_t pid, const std::string& field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atof(line.c_str() + field.size() + 1) * 1024;
  }
  return -1;
}

std::string param(const char* name, const std::string& v) {
  return std::string("<PARAMVALUE NAME=\"") + name + "\"><VALUE>" + v + "</VALUE></PARAMVALUE>";
}

// The text of the first VALUE of property `name` in `body`; empty when none.
std::string propertyValue(const std::string& body, const std::string& name) {
  const std::string::size_type at = body.find("<PROPERTY NAME=\"" + name + "\"");
  if (at == std::string::npos) return std::string();
  const std::string::size_type end = body.find("</PROPERTY>", at);
  const std::string::size_type from = body.find("<VALUE>", at);
  if (from == std::string::npos || from > end) return std::string();
  return body.substr(from + 7, body.find("</VALUE>", from) - from - 7);
}

void Host_RunOutput(benchmark::State& state) {
  const std::string root = std::getenv("ZARN_ROOT");
  layOutRoot(root);
  // The tool prints what ROOT/mode says: one line, or 30 MB and a line.
  const std::string tool = root + "/share/zarn/zarn_invoke_method";
  unlink(tool.c_str());
  zarn_test::writeFile(tool, "#!/bin/sh\nif [ \"$(cat '" + root + "/mode')\" = bulk ]; then\n"
                             "  head -c 31457280 /dev/zero | tr '\\0' x; echo\nfi\necho 'Return value: 0'\n");
  chmod(tool.c_str(), 0755);
  CimdProcess host(root, {{"authentication", "none"}});
  if (!host.running()) return state.SkipWithError(("zarn-cimd did not start: " + host.log()).c_str());
  const HttpAnswer created = httpPost(
      host.port(), cimHeaders("Create", "root/cimv2:ZARN_ScheduledJob"),
      extrinsicCall("Create", localClassPath("ZARN_ScheduledJob"),
                    param("ObjectPath", "root/cimv2:ZARN_SchedulerService") + param("MethodName", "StartService") +
                        param("JobRunTimes", "3") + param("RunDay", "28") + param("RunMonth", "11")));
  const std::string::size_type at = created.body.find("<PARAMVALUE NAME=\"InstanceID\"");
  if (at == std::string::npos) return state.SkipWithError("the job could not be created");
  const std::string::size_type from = created.body.find("<VALUE>", at) + 7;
  const std::string id = created.body.substr(from, created.body.find('<', from) - from);
  const std::string start = extrinsicCall("RequestStateChange", localInstancePath("ZARN_ScheduledJob", {{"InstanceID", id}}),
                                          param("RequestedState", "2"));
  const std::string enumerate = intrinsicCall(
      "EnumerateInstances", "<IPARAMVALUE NAME=\"ClassName\"><CLASSNAME NAME=\"ZARN_ScheduledJob\"/></IPARAMVALUE>");
  const pid_t pid = host.pid();

  const std::string storePath = root + "/var/lib/zarn/core/provider/provider-runtime.xml";
  // The count of runs left in the store, read from the disk: waiting for a
  // run's end sends the host no request, so that only the run and the one
  // enumeration after it count.
  auto storedLeft = [&]() {
    const std::string text = zarn_test::readFile(storePath);
    const std::string::size_type at = text.find("JobRunTimes");
    if (at == std::string::npos) return std::string();
    const std::string::size_type digits = text.find_first_of("0123456789", at);
    return digits == std::string::npos ? std::string()
                                       : text.substr(digits, text.find_first_not_of("0123456789", digits) - digits);
  };
  // One run in `mode`, then one enumeration of its job into `answer`.
  auto run = [&](const char* mode, const std::string& left, std::string& answer) {
    zarn_test::writeFile(root + "/mode", mode);
    if (httpPost(host.port(), cimHeaders("RequestStateChange", "root/cimv2:ZARN_ScheduledJob"), start).status != 200)
      return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (storedLeft() != left) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    answer = httpPost(host.port(), cimHeaders("EnumerateInstances", "root/cimv2"), enumerate).body;
    return propertyValue(answer, "JobRunTimes") == left;
  };
  double floor = 0, peak = 0, statusSize = 0, store = 0, seconds = 0;
  for (auto _ : state) {
    std::string answer;
    if (!run("one", "2", answer)) return state.SkipWithError("the one-line run did not end");
    floor = statusBytes(pid, "VmHWM");
    const auto begin = std::chrono::steady_clock::now();
    if (!run("bulk", "1", answer)) return state.SkipWithError("the 30 MB run did not end");
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    peak = statusBytes(pid, "VmHWM");
    statusSize = static_cast<double>(propertyValue(answer, "JobStatus").size());
    store = static_cast<double>(zarn_test::readFile(root + "/var/lib/zarn/core/provider/provider-runtime.xml").size());
  }
  const double allowed = 2 * kOutputLimit + 1024 * 1024;
  state.counters["floor_peak_bytes"] = floor;
  state.counters["bulk_peak_bytes"] = peak;
  state.counters["growth_bytes"] = peak - floor;
  state.counters["allowed_bytes"] = allowed;
  state.counters["within_goal"] = peak - floor <= allowed ? 1 : 0;
  state.counters["status_bytes"] = statusSize;
  state.counters["store_bytes"] = store;
  state.counters["bulk_run_seconds"] = seconds;
}

}  // namespace

BENCHMARK(Host_RunOutput)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

BENCHMARK_MAIN();
