// The side of the server that every connection sees: the settings, the
// handler that answers requests, the log, and the worker pool with its
// rules for who waits on a connection and who makes way. The server
// implements it and outlives every session.
#ifndef ZARN_CIMXML_SESSIONHOST_H
#define ZARN_CIMXML_SESSIONHOST_H

#include <boost/asio/any_io_executor.hpp>
#include <chrono>
#include <functional>
#include <string>

#include "CimHttpHandler.h"
#include "zarn/cimxml/common/HostLog.h"
#include "zarn/cimxml/connections/ServerOptions.h"

namespace ZARN {
namespace CimXml {

// What every connection shares; the server owns it and outlives them.
class SessionHost {
 public:
  virtual ~SessionHost() = default;
  virtual const ServerOptions& options() const = 0;
  virtual const CimHttpHandler& handler() const = 0;
  virtual HostLog& log() = 0;
  // Runs `work` on a worker thread, keeping the connection's I/O loop
  // alive meanwhile.
  virtual void onWorker(const boost::asio::any_io_executor& loop, std::function<void()> work) = 0;
  // On a worker that could go on with its connection: true when it is to
  // give the connection back and take work that waits for a free worker
  // instead. Each piece of waiting work asks one worker to do so.
  virtual bool yieldToWaitingWork() = 0;
  enum class Wake { Readable, WorkWaiting, TimedOut, Failed };
  // On a worker: waits until `socket` is readable, yieldToWaitingWork()
  // says so, or `until` has come.
  virtual Wake awaitReadableOrWork(int socket, std::chrono::steady_clock::time_point until) = 0;
  // On a worker about to wait for a connection's next request: true when it
  // may first poll the socket for a short while without sleeping (then
  // endSpin() follows), false when enough workers do so already.
  virtual bool beginSpin() = 0;
  virtual void endSpin() = 0;
  virtual void ended(class HttpSessionBase* session, const std::string& peer) = 0;
};

class HttpSessionBase {
 public:
  virtual ~HttpSessionBase() = default;
  // The server stops: close now when idle, after the answer when busy.
  virtual void wind_down() = 0;
  // The grace period is over: close whatever the state.
  virtual void close_now() = 0;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SESSIONHOST_H
