// CreateSessionToken with many live sessions in the directory, beside its
// floor.
//
// Every CreateSessionToken first looks over the whole session directory for
// stale sessions, so the floor is what no implementation can avoid: a UUID,
// an empty file and one pass over the directory's names. The provider is
// called the way the framework calls it, inside a request's thread context
// whose CMPI context carries the principal. Both loops remove the file they
// made, so the number of live sessions stays as given.
//
// The binary runs under a private installation root
// (tests/support/PrivateRoot.h), so the sessions never go to the real
// installation.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>
#include <uuid/uuid.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <cimple/CMPI_Thread_Context.h>
#include <zcmpi/objects.h>
#include <zarn/InstallRoot.h>

#include "ZARN_Authentication_Provider.h"

// The session directory's parents exist in the private root
// (tests/support/PrivateRoot.h), as in an installed tree.
extern "C" void zarn_prepare_private_root(const char* base) {
  const std::string root = base;
  for (const char* dir : {"/var", "/var/lib", "/var/lib/zarn", "/var/lib/zarn/core"}) {
    mkdir((root + dir).c_str(), 0755);
  }
}

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
  std::remove(path);
  return 0;
}

std::string sessionDir() { return ZARN::installPath("var/lib/zarn/core/session/"); }

std::string newUuid() {
  uuid_t uuid;
  char text[37];
  uuid_generate(uuid);
  uuid_unparse(uuid, text);
  return text;
}

bool makeEmptyFile(const std::string& path) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  close(fd);
  return true;
}

// An empty session directory filled with `live` fresh sessions of other users.
void prepare(int64_t live) {
  const std::string dir = sessionDir();
  nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  mkdir(dir.c_str(), 0700);
  for (int64_t i = 0; i < live; ++i) makeEmptyFile(dir + "user" + std::to_string(i % 100) + "-" + newUuid());
}

// A CMPI context with one entry, "CMPIPrincipal", the way brokers hand it over.
struct Principal {
  CMPIString string;
  CMPIStringFT stringFT;
  CMPIContext context;
  CMPIContextFT contextFT;
  const char* name;

  explicit Principal(const char* user) : name(user) {
    std::memset(&stringFT, 0, sizeof stringFT);
    stringFT.ftVersion = 200;
    stringFT.getCharPtr = [](const CMPIString* s, CMPIStatus* rc) -> const char* {
      if (rc != nullptr) *rc = {CMPI_RC_OK, nullptr};
      return static_cast<const Principal*>(s->hdl)->name;
    };
    string = {this, &stringFT};
    std::memset(&contextFT, 0, sizeof contextFT);
    contextFT.ftVersion = 200;
    contextFT.getEntry = [](const CMPIContext* ctx, const char* entry, CMPIStatus* rc) {
      const Principal* self = static_cast<const Principal*>(ctx->hdl);
      CMPIData data;
      std::memset(&data, 0, sizeof data);
      bool found = std::strcmp(entry, "CMPIPrincipal") == 0;
      if (rc != nullptr) *rc = {found ? CMPI_RC_OK : CMPI_RC_ERR_NOT_FOUND, nullptr};
      data.type = CMPI_string;
      data.state = found ? 0 : CMPI_nullValue;
      data.value.string = const_cast<CMPIString*>(&self->string);
      return data;
    };
    context = {this, &contextFT};
  }
};

void BM_Floor(benchmark::State& state) {
  prepare(state.range(0));
  const std::string dir = sessionDir();
  for (auto _ : state) {
    std::string file = dir + "bench-" + newUuid();
    if (!makeEmptyFile(file)) state.SkipWithError("cannot create a file");
    DIR* d = opendir(dir.c_str());
    size_t names = 0;
    while (struct dirent* e = readdir(d)) names += e->d_name[0] != '\0';
    closedir(d);
    benchmark::DoNotOptimize(names);
    unlink(file.c_str());
  }
}

// Not the floor of the goal, shown for what it explains: an age-based
// cleanup cannot decide without one status read per entry, and on a machine
// where a system call is dear that read costs several times a directory
// entry.
void BM_FloorWithStatus(benchmark::State& state) {
  prepare(state.range(0));
  const std::string dir = sessionDir();
  for (auto _ : state) {
    std::string file = dir + "bench-" + newUuid();
    if (!makeEmptyFile(file)) state.SkipWithError("cannot create a file");
    DIR* d = opendir(dir.c_str());
    int64_t newest = 0;
    while (struct dirent* e = readdir(d)) {
      struct stat st;
      if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_mtime > newest) {
        newest = st.st_mtime;
      }
    }
    closedir(d);
    benchmark::DoNotOptimize(newest);
    unlink(file.c_str());
  }
}

void BM_CreateSessionToken(benchmark::State& state) {
  prepare(state.range(0));
  const std::string dir = sessionDir();
  Principal principal("bench");
  cimple::CMPI_Thread_Context request(nullptr, &principal.context);
  cimple::ZARN_Authentication_Provider provider;
  for (auto _ : state) {
    cimple::Property<cimple::String> token;
    cimple::Property<cimple::uint32> result;
    provider.CreateSessionToken(token, result);
    if (result.get() != 0) state.SkipWithError("CreateSessionToken failed");
    unlink((dir + "bench-" + token.get().c_str()).c_str());
  }
}

BENCHMARK(BM_Floor)->Arg(0)->Arg(1000)->Arg(10000);
BENCHMARK(BM_CreateSessionToken)->Arg(0)->Arg(1000)->Arg(10000);
BENCHMARK(BM_FloorWithStatus)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
