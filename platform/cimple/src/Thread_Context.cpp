#include "cimple/Thread_Context.h"

#include "cimple/CMPI_Thread_Context.h"

namespace cimple {

namespace {
thread_local Thread_Context* t_top = nullptr;
}  // namespace

Thread_Context::Thread_Context() : m_outer(t_top) { t_top = this; }

Thread_Context::~Thread_Context() {
  // Contexts are scoped, so the one going away is the innermost; the check
  // only keeps a misplaced one from cutting the stack.
  if (t_top == this) t_top = m_outer;
}

Thread_Context* Thread_Context::top() { return t_top; }

CMPI_Thread_Context::~CMPI_Thread_Context() = default;

}  // namespace cimple
