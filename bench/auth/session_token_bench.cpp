// Making a session with many live sessions in the directory. Every
// CreateSessionToken scans the whole directory for stale sessions, so the
// floor is what no implementation can avoid: a UUID, an empty file and one
// pass over the directory's names. Both loops remove the file they made, so
// the number of live sessions stays as given.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstdio>
#include <ctime>
#include <string>

#include "SessionStore.h"
#include "SessionTimeout.h"

namespace {

std::string g_root;

// A session directory holding `live` fresh sessions of other users.
std::string prepare(int64_t live) {
  static int count = 0;
  std::string dir = g_root + "/sessions-" + std::to_string(count++) + "/";
  mkdir(dir.c_str(), 0700);
  for (int64_t i = 0; i < live; ++i) {
    uuid_t uuid;
    char text[37];
    uuid_generate(uuid);
    uuid_unparse(uuid, text);
    std::string file = dir + "user" + std::to_string(i % 100) + "-" + text;
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd >= 0) close(fd);
  }
  return dir;
}

void BM_CreateSessionToken(benchmark::State& state) {
  cimple::SessionStore store(prepare(state.range(0)), cimple::kDefaultSessionTimeout);
  for (auto _ : state) {
    store.removeStale();
    std::string token;
    if (!store.create("bench", token)) state.SkipWithError("create failed");
    unlink(store.path("bench", token).c_str());
  }
}

void BM_Floor(benchmark::State& state) {
  std::string dir = prepare(state.range(0));
  for (auto _ : state) {
    uuid_t uuid;
    char text[37];
    uuid_generate(uuid);
    uuid_unparse(uuid, text);
    std::string file = dir + "bench-" + text;
    int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) state.SkipWithError("open failed");
    close(fd);
    DIR* d = opendir(dir.c_str());
    size_t names = 0;
    while (struct dirent* e = readdir(d)) names += e->d_name[0] != '\0';
    closedir(d);
    benchmark::DoNotOptimize(names);
    unlink(file.c_str());
  }
}

BENCHMARK(BM_Floor)->Arg(0)->Arg(1000)->Arg(10000);
BENCHMARK(BM_CreateSessionToken)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace

int main(int argc, char** argv) {
  char templ[] = "/tmp/zarn-bench-auth-XXXXXX";
  if (mkdtemp(templ) == nullptr) return 2;
  g_root = templ;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::string cleanup = "rm -rf '" + g_root + "'";
  return std::system(cleanup.c_str()) == 0 ? 0 : 1;
}
