// setProperty of a job store of 1,000 jobs (about 400 KB of JSON text) into a
// service's runtime file, against the floor of writing the same file's bytes
// crash-safely by hand. Goal: at most 1.5 times the floor; the interleaved
// benchmark reports the ratio directly.
//
// The files live in a fresh directory under $TMPDIR (or /tmp); point TMPDIR at
// the file system the installation uses for figures that mean something.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "zarn/Service.h"

namespace {

std::string makeDirectory() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zarn-bench-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return std::string();
  return buffer.data();
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

void writeText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A job table as the scheduler stores it: one JSON object per job.
std::string jobStore(int jobs) {
  std::string text = "[";
  for (int i = 0; i < jobs; ++i) {
    if (i > 0) text += ",";
    text +=
        "{\"InstanceID\":\"ZARN_ScheduledJob:" + std::to_string(i) +
        "\",\"Name\":\"nightly backup of the configuration\",\"ObjectPath\":"
        "\"root/cimv2:ZARN_BackupService.Name=\\\"backup\\\",SystemName=\\\"host\\\"\","
        "\"MethodName\":\"StartBackup\",\"RunMonth\":0,\"RunDay\":0,\"RunDayOfWeek\":0,"
        "\"RunStartInterval\":\"00000000020000.000000:000\",\"JobRunTimes\":0,\"JobState\":2,"
        "\"TimeSubmitted\":\"20260101120000.000000+000\",\"ScheduledStartTime\":"
        "\"20260102020000.000000+000\",\"JobStatus\":\"OK\"}";
  }
  return text + "]";
}

struct Fixture {
  Fixture() : dir(makeDirectory()), store(jobStore(1000)) {
    writeText(dir + "/service.xml", "<ZARN-service/>");
    mkdir((dir + "/provider").c_str(), 0755);
    writeText(dir + "/provider/provider.xml", "<ZARN-service><properties/></ZARN-service>");
    service.reset(new ZARN::Service("core", dir, true));
    service->setProperty("uniqueId", "1000");
    service->setProperty("jobList", store);
    fileBytes = readText(dir + "/provider/provider-runtime.xml");
  }
  ~Fixture() {
    service.reset();
    nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  }

  std::string dir;
  std::string store;
  std::unique_ptr<ZARN::Service> service;
  std::string fileBytes;  // the runtime file as setProperty writes it
};

Fixture& fixture() {
  static Fixture instance;
  return instance;
}

void BM_SetProperty_JobStore400KB(benchmark::State& state) {
  Fixture& f = fixture();
  // Two stores that differ in one byte, so that every call really writes.
  std::string stores[2] = {f.store, f.store};
  stores[1][stores[1].size() - 2] = '!';
  std::size_t n = 0;
  for (auto _ : state) {
    if (!f.service->setProperty("jobList", stores[n++ & 1])) {
      state.SkipWithError("setProperty failed");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.fileBytes.size()));
  state.counters["file_bytes"] = static_cast<double>(f.fileBytes.size());
}

// The floor: the same bytes to a temporary file in the same directory, fsync,
// rename; with `syncDirectory` also the fsync of the directory that makes the
// rename durable, as the crash-safe save does.
void writeFloorOnce(const Fixture& f, bool syncDirectory) {
  const std::string target = f.dir + "/provider/floor.xml";
  std::string name = f.dir + "/provider/.floor.xml.XXXXXX";
  int fd = mkstemp(&name[0]);
  const char* data = f.fileBytes.data();
  std::size_t left = f.fileBytes.size();
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written <= 0) break;
    data += written;
    left -= static_cast<std::size_t>(written);
  }
  fsync(fd);
  close(fd);
  rename(name.c_str(), target.c_str());
  if (syncDirectory) {
    int dirFd = open((f.dir + "/provider").c_str(), O_RDONLY | O_DIRECTORY);
    fsync(dirFd);
    close(dirFd);
  }
}

void writeFloor(benchmark::State& state, bool syncDirectory) {
  Fixture& f = fixture();
  for (auto _ : state) writeFloorOnce(f, syncDirectory);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.fileBytes.size()));
}

// Both in turn within one loop, so that the ratio is not skewed by load that
// other programs put on the disk while one of them runs.
void BM_SetProperty_AgainstFloor_Interleaved(benchmark::State& state) {
  Fixture& f = fixture();
  std::string stores[2] = {f.store, f.store};
  stores[1][stores[1].size() - 2] = '!';
  std::size_t n = 0;
  double own = 0, floor = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    f.service->setProperty("jobList", stores[n++ & 1]);
    auto t1 = std::chrono::steady_clock::now();
    writeFloorOnce(f, false);
    auto t2 = std::chrono::steady_clock::now();
    own += std::chrono::duration<double>(t1 - t0).count();
    floor += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
  }
  state.counters["floor_ms"] = benchmark::Counter(floor * 1000, benchmark::Counter::kAvgIterations);
  state.counters["ratio"] = floor > 0 ? own / floor : 0;
}

void BM_Floor_WriteFsyncRename(benchmark::State& state) { writeFloor(state, false); }
void BM_Floor_WriteFsyncRenameSyncDir(benchmark::State& state) { writeFloor(state, true); }

BENCHMARK(BM_Floor_WriteFsyncRename)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_Floor_WriteFsyncRenameSyncDir)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SetProperty_JobStore400KB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_SetProperty_AgainstFloor_Interleaved)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
