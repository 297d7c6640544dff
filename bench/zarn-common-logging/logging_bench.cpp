// A suppressed log call must cost no more than the threshold test itself:
// BM_SuppressedDebug is measured against BM_Floor_IntegerComparison in the
// same run. BM_ComposeOnly and BM_WrittenToDevNull show what the test saves.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "zarn/Logging.h"

namespace {

const std::string kService = "core";

void BM_Floor_IntegerComparison(benchmark::State& state) {
  ZARN::g_zarn_log_level = ZARN::ZARN_LOG_WARN;
  long hits = 0;
  for (auto _ : state) {
    benchmark::ClobberMemory();  // the threshold is read afresh every time
    if (ZARN::g_zarn_log_level <= ZARN::ZARN_LOG_DEBUG) ++hits;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_Floor_IntegerComparison);

void BM_SuppressedDebug(benchmark::State& state) {
  ZARN::g_zarn_log_level = ZARN::ZARN_LOG_WARN;
  long i = 0;
  for (auto _ : state) {
    benchmark::ClobberMemory();
    ZARN_LOG(ZARN::ZARN_LOG_DEBUG, "Initialize ServiceProvider. service=" << kService << " run=" << i);
    benchmark::DoNotOptimize(++i);
  }
}
BENCHMARK(BM_SuppressedDebug);

void BM_ComposeOnly(benchmark::State& state) {
  long i = 0;
  for (auto _ : state) {
    std::ostringstream stream;
    stream << "Initialize ServiceProvider. service=" << kService << " run=" << i;
    std::string text = stream.str();
    benchmark::DoNotOptimize(text.data());
    ++i;
  }
}
BENCHMARK(BM_ComposeOnly);

void BM_WrittenToDevNull(benchmark::State& state) {
  ZARN::g_zarn_log_level = ZARN::ZARN_LOG_DEBUG;
  ZARN::zarn_log_set_filename("/dev/null");
  long i = 0;
  for (auto _ : state) {
    ZARN_LOG(ZARN::ZARN_LOG_DEBUG, "Initialize ServiceProvider. service=" << kService << " run=" << i);
    ++i;
  }
  ZARN::zarn_log_set_filename("");
  ZARN::g_zarn_log_level = ZARN::ZARN_LOG_WARN;
}
BENCHMARK(BM_WrittenToDevNull);

}  // namespace

BENCHMARK_MAIN();
