#include <csignal>
#include <cstdlib>

#include "zarn/Logging.h"

namespace ZARN {

void zarn_trap(int point) {
  const char* selected = std::getenv("ZARN_TRAP");
  if (selected == nullptr || std::atoi(selected) != point) return;
#if defined(__x86_64__) || defined(__i386__)
  // The breakpoint instruction itself, so that an attached debugger stops
  // right here rather than inside raise().
  __asm__ volatile("int3");
#else
  std::raise(SIGTRAP);
#endif
}

}  // namespace ZARN
