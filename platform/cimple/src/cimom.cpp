/*
 * Holds one process-wide flag, true at start, that is atomic so any thread may set or read it.
 */
#include "cimple/cimom.h"

#include <atomic>

namespace cimple {
namespace cimom {

namespace {
std::atomic<bool> g_unload_allowed{true};
}  // namespace

void allow_unload(bool flag) { g_unload_allowed.store(flag); }

bool unload_allowed() { return g_unload_allowed.load(); }

}  // namespace cimom
}  // namespace cimple
