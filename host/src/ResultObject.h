// CMPIResult of the broker side: collects what a provider returns during one
// request, converted to the C++ value model at once (so the provider may
// release or reuse its objects right after returning them). Instances may
// (or paths) may instead go to a sink as they come, one at a time.
#ifndef ZARN_HOST_RESULTOBJECT_H
#define ZARN_HOST_RESULTOBJECT_H

#include <mutex>

#include "Arena.h"
#include "zarn/host/RequestResults.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

class ResultObject : public ObjectBase {
 public:
  // Pinned into the current request's arena.
  static ResultObject* make();
  // Instances go to `sink` as they are returned instead of being collected.
  static ResultObject* make(InstanceSink sink);
  // Paths go to `sink` as they are returned instead of being collected.
  static ResultObject* make(PathSink sink);
  static ResultObject* from(const CMPIResult* rslt);

  const CMPIResult* cmpi() const { return &m_cmpi; }
  // Moves the collected items into result (its status is left alone).
  void takeInto(RequestResult* result);

 private:
  ResultObject();
  friend struct ResultFunctions;

  void reject(CMPIrc rc, const char* what);

  CMPIResult m_cmpi;
  std::mutex m_mutex;
  RequestResult m_collected;
  InstanceSink m_sink;
  PathSink m_pathSink;
  bool m_sinkClosed = false;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_RESULTOBJECT_H
