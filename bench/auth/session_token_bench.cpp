// CreateSessionToken with many live sessions in the directory, beside the
// same call with none.
//
// The goal: with 1,000 and 10,000 live sessions of other users a call costs
// at most 1.5 times what it costs with none. Expiry looks over the directory
// at most once a second, so each run lasts more than a second and its mean
// includes those scans. BM_CreateSessionToken runs the empty directory first;
// the runs after it report "vs_empty", their time per call divided by that
// one of the same process. BM_Floor is what no implementation can avoid: a
// UUID and an empty file made and removed; its own growth with the number of
// entries is the file system's.
//
// The provider is called the way the framework calls it, inside a request's
// thread context whose CMPI context carries the principal. The loops end the
// session they made, so the number of live sessions stays as given (the
// provider's through DeleteSessionToken, outside the timing).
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
#include <chrono>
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

// An empty session directory filled with `live` fresh sessions, each of its
// own user, so that the limit per user ends none of them.
void prepare(int64_t live) {
  const std::string dir = sessionDir();
  nftw(dir.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
  mkdir(dir.c_str(), 0700);
  for (int64_t i = 0; i < live; ++i) makeEmptyFile(dir + "user" + std::to_string(i) + "-" + newUuid());
  // The file system writes the new entries back now, not during the timing.
  sync();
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
    unlink(file.c_str());
  }
}

// Seconds per call with no live session, from the first run of this process.
double g_emptyTime = 0;

// Each iteration times the call alone (manual time): ending the session
// afterwards is not part of the figure.
void BM_CreateSessionToken(benchmark::State& state) {
  prepare(state.range(0));
  Principal principal("bench");
  cimple::CMPI_Thread_Context request(nullptr, &principal.context);
  cimple::ZARN_Authentication_Provider provider;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    cimple::Property<cimple::String> token;
    cimple::Property<cimple::uint32> result;
    provider.CreateSessionToken(token, result);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(elapsed);
    seconds += elapsed;
    if (result.get() != 0) state.SkipWithError("CreateSessionToken failed");
    cimple::Property<cimple::uint32> ended;
    provider.DeleteSessionToken(token, ended);
  }
  const double perCall = state.iterations() > 0 ? seconds / static_cast<double>(state.iterations()) : 0;
  if (state.range(0) == 0) {
    g_emptyTime = perCall;
  } else if (g_emptyTime > 0) {
    state.counters["vs_empty"] = perCall / g_emptyTime;
  }
}

BENCHMARK(BM_CreateSessionToken)->Arg(0)->Arg(1000)->Arg(10000)->MinTime(2.0)->UseManualTime();
BENCHMARK(BM_Floor)->Arg(0)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
