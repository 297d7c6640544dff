// What a thread knows of the request it works for.
#ifndef CIMPLE_THREAD_CONTEXT_H
#define CIMPLE_THREAD_CONTEXT_H

#include "zcmpi/types.h"

namespace cimple {

// Contexts form a per-thread stack: making one pushes it, destroying it pops
// it, so they live as scoped objects for the length of a request.
class Thread_Context {
 public:
  virtual ~Thread_Context();
  Thread_Context(const Thread_Context&) = delete;
  Thread_Context& operator=(const Thread_Context&) = delete;

  // The innermost context of the calling thread; null outside a request.
  static Thread_Context* top();

  // The request's CMPI context and broker, when the request came through
  // CMPI; null otherwise.
  virtual const CMPIContext* cmpi_context() const { return nullptr; }
  virtual const CMPIBroker* cmpi_broker() const { return nullptr; }

 protected:
  Thread_Context();

 private:
  Thread_Context* m_outer;
};

}  // namespace cimple

#endif  // CIMPLE_THREAD_CONTEXT_H
