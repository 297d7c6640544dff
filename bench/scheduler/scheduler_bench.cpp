// Benchmarks of the job scheduler, each beside its floor.
//
// The binary runs under a private installation root holding the core service
// (tests/support/PrivateRoot.h), so the store goes there and never to the
// real installation. Floors:
//  - calculation: `systemd-analyze calendar --iterations=N` for the same rule,
//    per iteration, with its start-up cost taken out (N large minus N = 1);
//  - Create with n jobs stored: writing a file of the store's size the
//    crash-safe way (temporary file, fsync, rename); the interleaved
//    benchmark runs both in turn and reports the ratio (goal: at most 1.2);
//  - enumeration: cloning every job.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <zarn/InstallRoot.h>
#include <zarn/Logging.h>

#include "JobStoreCodec.h"
#include "SchedulerImpl.h"
#include "ZARN_ScheduledJob_Provider.h"

using cimple::Datetime;
using cimple::SchedulerImpl;
using cimple::ZARN_ScheduledJob;

namespace {

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

}  // namespace

// The private root (see tests/support/PrivateRoot.h) gets the core service's
// description files, so the store really goes through the configuration layer.
extern "C" void zarn_prepare_private_root(const char* base) {
  const std::string root = base;
  for (const char* dir : {"/var", "/var/lib", "/var/lib/zarn", "/var/lib/zarn/core", "/var/lib/zarn/core/provider",
                          "/etc", "/etc/zarn"})
    mkdir((root + dir).c_str(), 0755);
  const std::string data = ZARN_CORE_DATA_DIR;
  writeAll(root + "/var/lib/zarn/core/service.xml", readAll(data + "/core/service.xml"));
  writeAll(root + "/var/lib/zarn/core/provider/provider.xml", readAll(data + "/core/provider/provider.xml"));
  writeAll(root + "/etc/zarn/zarn.xml",
           "<ZARN-service><properties><property name=\"log_level\" value=\"warn\"/>"
           "<property name=\"log_file\" value=\"stderr\"/></properties></ZARN-service>\n");
}

namespace {

ZARN_ScheduledJob* makeJob(int rule) {
  ZARN_ScheduledJob* job = ZARN_ScheduledJob::create(false);
  job->JobState.set(2);
  job->ObjectPath.set("root/cimv2:ZARN_Backup.Name=\"nightly\"");
  job->MethodName.set("Start");
  job->JobRunTimes.set(0);
  if (rule == 1) job->RunDayOfWeek.set(2);  // Mondays
  if (rule == 2) job->RunDay.set(1);        // the first of the month
  Datetime at;
  at.set_interval(0, 8, 0, 0, 0);
  job->RunStartInterval.set(at);
  job->TimeSubmitted.set(Datetime::now());
  return job;
}

const char* const RULE_NAMES[] = {"daily", "weekly", "monthly"};
const char* const SYSTEMD_RULES[] = {"*-*-* 08:00:00", "Mon *-*-* 08:00:00", "*-*-01 08:00:00"};

// A scheduler over a store of `jobs` waiting jobs, made afresh.
SchedulerImpl* schedulerWith(int64_t jobs) {
  SchedulerImpl::destroyDefaultScheduler();
  SchedulerImpl::setCheckInterval(3600 * cimple::Time::SEC);
  g_coreService.setProperty("jobList", "");
  SchedulerImpl* scratch = SchedulerImpl::getDefaultScheduler();
  std::vector<ZARN_ScheduledJob*> list;
  for (int64_t i = 0; i < jobs; ++i) {
    ZARN_ScheduledJob* job = makeJob(static_cast<int>(i % 3));
    job->InstanceID.set("ZARN_ScheduledJob:" + std::to_string(i));
    bool changed = false;
    scratch->calculateScheduleTime(job, changed);
    list.push_back(job);
  }
  const std::string text = cimple::encode_job_list(list);
  for (ZARN_ScheduledJob* job : list) ZARN_ScheduledJob::destroy(job);
  SchedulerImpl::destroyDefaultScheduler();
  g_coreService.setProperty("jobList", text);
  g_coreService.setProperty("uniqueId", std::to_string(jobs));
  return SchedulerImpl::getDefaultScheduler();
}

// --- schedule calculation ---------------------------------------------------

void BM_Calculate(benchmark::State& state) {
  SchedulerImpl* s = schedulerWith(0);
  ZARN_ScheduledJob* job = makeJob(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    bool changed = false;
    benchmark::DoNotOptimize(s->calculateScheduleTime(job, changed));
  }
  ZARN_ScheduledJob::destroy(job);
  state.SetLabel(RULE_NAMES[state.range(0)]);
  state.SetItemsProcessed(state.iterations());
}

double runSystemd(const char* rule, long iterations) {
  const std::string command =
      "systemd-analyze calendar --iterations=" + std::to_string(iterations) + " '" + rule + "' >/dev/null 2>&1";
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  const auto end = std::chrono::steady_clock::now();
  if (status != 0) return -1;
  return std::chrono::duration<double>(end - start).count();
}

void BM_SystemdCalendarFloor(benchmark::State& state) {
  state.SetLabel(RULE_NAMES[state.range(0)]);
  if (std::system("command -v systemd-analyze >/dev/null 2>&1") != 0) {
    state.SkipWithError("systemd-analyze is not installed (Debian package systemd); floor skipped");
    return;
  }
  const long n = 20000;
  for (auto _ : state) {
    const double many = runSystemd(SYSTEMD_RULES[state.range(0)], n);
    const double one = runSystemd(SYSTEMD_RULES[state.range(0)], 1);
    if (many < 0 || one < 0) {
      state.SkipWithError("systemd-analyze failed");
      return;
    }
    state.SetIterationTime((many - one) / (n - 1));
  }
  state.SetItemsProcessed(state.iterations());
}

// --- Create with n jobs stored ------------------------------------------------

// A scheduler keeps the store text of every job it has written, and the list
// text they make; a process that has saved once (any Create, Delete or run
// before) has them. The first save after loading makes all of them, which is
// not what a Create costs in the steady state.
void warmStoreTexts(SchedulerImpl* s) { benchmark::DoNotOptimize(s->createSettingsFromJobs()); }

// One Create as the provider makes it, and the Delete that restores the table
// afterwards (not timed).
void createOnce(SchedulerImpl* s) {
  ZARN_ScheduledJob* job = makeJob(0);
  const cimple::String id = s->getUniqueInstanceID();
  job->InstanceID.set(id);
  s->addJobToSchedule(job);
  s->startScheduler();
}

void deleteLast(SchedulerImpl* s) {
  const cimple::String id("ZARN_ScheduledJob:" + std::to_string(SchedulerImpl::jobCount - 1));
  ZARN_ScheduledJob* key = ZARN_ScheduledJob::create(false);
  key->InstanceID.set(id);
  s->removeJobFromSchedule(key);
  ZARN_ScheduledJob::destroy(key);
}

// The floor's write: `text` to a temporary file in the directory of `path`,
// fsync, rename over `path`.
bool writeFloorOnce(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp";
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  const bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) && fsync(fd) == 0;
  close(fd);
  return ok && rename(temp.c_str(), path.c_str()) == 0;
}

void syncDirectoryOf(const std::string& path) {
  const int fd = open(path.substr(0, path.rfind('/')).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

const char RUNTIME_FILE[] = "var/lib/zarn/core/provider/provider-runtime.xml";
const char FLOOR_FILE[] = "var/lib/zarn/core/provider/floor.xml";

void BM_Create(benchmark::State& state) {
  SchedulerImpl* s = schedulerWith(state.range(0));
  warmStoreTexts(s);
  for (auto _ : state) {
    createOnce(s);
    state.PauseTiming();
    deleteLast(s);
    state.ResumeTiming();
  }
  state.counters["store_bytes"] = static_cast<double>(s->createSettingsFromJobs().size());
}

// Create and the floor in turn within one loop, so that the ratio is not
// skewed by what other programs make the disk do while only one of them runs.
// The time shown is Create's; "floor_ms" is the floor's, "ratio" the quotient;
// "dirsync_ms" is the fsync of the directory after the floor's rename, which
// the crash-safe save does as well and the floor leaves out.
//
// Second argument 0: each Create follows a Create (undone by the Delete of the
// newest job), so its save appends to the kept list text. 1: each Create
// follows another change (a job's status, as after a run), so its save joins
// the whole list again.
void BM_CreateAgainstFloor_Interleaved(benchmark::State& state) {
  SchedulerImpl* s = schedulerWith(state.range(0));
  warmStoreTexts(s);
  const bool afterOtherChange = state.range(1) != 0;
  state.SetLabel(afterOtherChange ? "after another change" : "after a create");
  ZARN_ScheduledJob* first = ZARN_ScheduledJob::create(false);
  first->InstanceID.set("ZARN_ScheduledJob:0");
  const std::string floorPath = ZARN::installPath(FLOOR_FILE);
  createOnce(s);
  const std::string text = readAll(ZARN::installPath(RUNTIME_FILE));  // n + 1 jobs, as after each Create
  deleteLast(s);
  double own = 0;
  double floor = 0;
  double directory = 0;
  unsigned long round = 0;
  for (auto _ : state) {
    if (afterOtherChange) s->updateJobStatus(first, "run " + std::to_string(round++));
    const auto t0 = std::chrono::steady_clock::now();
    createOnce(s);
    const auto t1 = std::chrono::steady_clock::now();
    deleteLast(s);
    const auto t2 = std::chrono::steady_clock::now();
    if (!writeFloorOnce(floorPath, text)) {
      state.SkipWithError("floor write failed");
      return;
    }
    const auto t3 = std::chrono::steady_clock::now();
    // What the crash-safe save does beyond the floor: make the rename durable.
    syncDirectoryOf(floorPath);
    const auto t4 = std::chrono::steady_clock::now();
    const double create = std::chrono::duration<double>(t1 - t0).count();
    own += create;
    floor += std::chrono::duration<double>(t3 - t2).count();
    directory += std::chrono::duration<double>(t4 - t3).count();
    state.SetIterationTime(create);
  }
  state.counters["floor_ms"] = benchmark::Counter(floor * 1000, benchmark::Counter::kAvgIterations);
  state.counters["dirsync_ms"] = benchmark::Counter(directory * 1000, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = floor > 0 ? own / floor : 0;
  state.counters["store_bytes"] = static_cast<double>(text.size());
  ZARN_ScheduledJob::destroy(first);
}

// Where Create's time goes: building the store text, and handing it to the
// core service, which writes both properties into its runtime file at once.
void BM_CreatePartBuildText(benchmark::State& state) {
  SchedulerImpl* s = schedulerWith(state.range(0));
  warmStoreTexts(s);
  for (auto _ : state) benchmark::DoNotOptimize(s->createSettingsFromJobs());
}

void BM_CreatePartServiceWrite(benchmark::State& state) {
  SchedulerImpl* s = schedulerWith(state.range(0));
  std::vector<std::pair<std::string, std::string>> saves[2];
  for (int i = 0; i < 2; ++i) {
    saves[i] = {{"uniqueId", std::to_string(SchedulerImpl::jobCount + i)}, {"jobList", s->createSettingsFromJobs()}};
  }
  saves[1][1].second[saves[1][1].second.size() - 5] = '9';  // a different value each time, as after a change
  int i = 0;
  for (auto _ : state) g_coreService.setProperties(saves[i++ % 2]);
}

// One crash-safe write of a file as large as the runtime file holding the store.
void BM_StoreWriteFloor(benchmark::State& state) {
  schedulerWith(state.range(0));
  const std::string text = readAll(ZARN::installPath(RUNTIME_FILE));
  const std::string path = ZARN::installPath(FLOOR_FILE);
  for (auto _ : state) {
    if (!writeFloorOnce(path, text)) {
      state.SkipWithError("write failed");
      return;
    }
  }
  state.counters["store_bytes"] = static_cast<double>(text.size());
}

// --- the periodic check, the recalculation and enumeration of 10,000 jobs -------

void BM_CheckWaitingJobs(benchmark::State& state) {
  SchedulerImpl* s = schedulerWith(state.range(0));
  for (auto _ : state) s->checkScheduledTimes();
}

void BM_RecalculateAll(benchmark::State& state) {
  SchedulerImpl* s = schedulerWith(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(s->updateScheduledTimes());
}

// What one run costs the table besides the run and the store write: the job's
// next time and its place in the due order, and the next deadline the
// scheduling thread sleeps until. Goal: at most 5 % of BM_RecalculateAll, the
// recomputation of every job that used to follow each run.
void BM_BookkeepingAfterOneRun(benchmark::State& state) {
  SchedulerImpl* s = schedulerWith(state.range(0));
  int64_t next = 0;
  for (auto _ : state) {
    const cimple::String id("ZARN_ScheduledJob:" + std::to_string(next));
    next = (next + 7919) % state.range(0);
    benchmark::DoNotOptimize(s->rescheduleJob(id));
    benchmark::DoNotOptimize(s->nextDeadline());
  }
}

// GetInstance through the provider at 10 and at 10,000 jobs, of one job
// (the last of the table) again and again, and (Spread) of a different job
// each time, which also pays the cache misses of a large table. Goal: at
// 10,000 at most twice the time at 10.
void getInstances(benchmark::State& state, bool spread) {
  schedulerWith(state.range(0));
  cimple::ZARN_ScheduledJob_Provider provider;
  ZARN_ScheduledJob* model = ZARN_ScheduledJob::create(false);
  int64_t next = state.range(0) - 1;
  for (auto _ : state) {
    model->InstanceID.set("ZARN_ScheduledJob:" + std::to_string(next));
    if (spread) next = (next + 7919) % state.range(0);
    ZARN_ScheduledJob* found = nullptr;
    if (provider.get_instance(model, found) != 0 || found == nullptr) {
      state.SkipWithError("the job was not found");
      break;
    }
    ZARN_ScheduledJob::destroy(found);
  }
  ZARN_ScheduledJob::destroy(model);
}

void BM_GetInstance(benchmark::State& state) { getInstances(state, false); }
void BM_GetInstanceSpread(benchmark::State& state) { getInstances(state, true); }

bool dropInstance(cimple::Instance* instance, cimple::Enum_Instances_Status, void*) {
  if (instance != nullptr) cimple::destroy(instance);
  return true;
}

void BM_Enumerate(benchmark::State& state) {
  SchedulerImpl* s = schedulerWith(state.range(0));
  cimple::Enum_Instances_Handler<ZARN_ScheduledJob> handler(&dropInstance, nullptr);
  for (auto _ : state) s->populateInstances(&handler);
}

void BM_CloneFloor(benchmark::State& state) {
  std::vector<ZARN_ScheduledJob*> jobs;
  for (int64_t i = 0; i < state.range(0); ++i) {
    ZARN_ScheduledJob* job = makeJob(static_cast<int>(i % 3));
    job->InstanceID.set("ZARN_ScheduledJob:" + std::to_string(i));
    bool changed = false;
    SchedulerImpl::getDefaultScheduler()->calculateScheduleTime(job, changed);
    jobs.push_back(job);
  }
  for (auto _ : state)
    for (ZARN_ScheduledJob* job : jobs) cimple::destroy(job->clone());
  for (ZARN_ScheduledJob* job : jobs) ZARN_ScheduledJob::destroy(job);
}

}  // namespace

BENCHMARK(BM_Calculate)->DenseRange(0, 2);
BENCHMARK(BM_SystemdCalendarFloor)->DenseRange(0, 2)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Create)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateAgainstFloor_Interleaved)
    ->Args({1000, 0})
    ->Args({10000, 0})
    ->Args({1000, 1})
    ->Args({10000, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK(BM_CreatePartBuildText)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreatePartServiceWrite)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StoreWriteFloor)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckWaitingJobs)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecalculateAll)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookkeepingAfterOneRun)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetInstance)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetInstanceSpread)->Arg(10)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Enumerate)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CloneFloor)->Arg(10000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  SchedulerImpl::destroyDefaultScheduler();
  benchmark::Shutdown();
  return 0;
}
