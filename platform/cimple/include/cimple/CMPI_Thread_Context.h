// The thread context of a request that arrived through CMPI.
#ifndef CIMPLE_CMPI_THREAD_CONTEXT_H
#define CIMPLE_CMPI_THREAD_CONTEXT_H

#include "cimple/Thread_Context.h"
#include "zcmpi/types.h"

namespace cimple {

// The adapter makes one on the stack for each request, so a provider can read
// the request's context entries (for example "CMPIPrincipal"):
//
//   Thread_Context* tc = Thread_Context::top();
//   const CMPIContext* ctx = tc ? tc->cmpi_context() : nullptr;
class CMPI_Thread_Context : public Thread_Context {
 public:
  CMPI_Thread_Context(const CMPIBroker* broker, const CMPIContext* context)
      : m_broker(broker), m_context(context) {}
  ~CMPI_Thread_Context() override;

  const CMPIContext* cmpi_context() const override { return m_context; }
  const CMPIBroker* cmpi_broker() const override { return m_broker; }

 private:
  const CMPIBroker* m_broker;
  const CMPIContext* m_context;
};

}  // namespace cimple

#endif  // CIMPLE_CMPI_THREAD_CONTEXT_H
