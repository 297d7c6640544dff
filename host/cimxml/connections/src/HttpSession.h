// One client connection of the host, plain or TLS: reads requests with the
// host's deadlines, hands each complete request to the worker pool and
// writes the answer, all on the connection's strand so that no I/O thread
// ever waits for a client.
//
//   first byte        header_timeout on a new connection (TLS handshake
//                     included), keep_alive_timeout between requests
//   headers           header_timeout from the first byte
//   whole request     request_timeout from the first byte
//   answer written    request_timeout
//
// After an answer the worker may read the connection's next request itself
// (see takeNextRequest): a keep-alive client then costs no hand-off to the
// loop and back per request.
//
// A long answer (an enumeration) is sent while it is produced, with chunked
// transfer encoding: the worker writes each piece itself while the socket
// takes it and hands the rest to the connection's loop when it does not,
// waiting for that write (the worker is the producer, so it is the one held
// up by a slow client; no I/O thread ever is). An answer that fails after
// its first piece is sent ends without its last chunk: the connection is
// closed, and the client sees a broken message, not a short complete one.
//
// Credentials are checked before the body is read; an answer given before
// the body was read (401, 404, 413, 501...) closes the connection after
// the unread rest has been drained for a moment, so the client reads the
// answer rather than a reset.
//
// What is not the connection's own stands beside it: SessionHost (the
// server's side: settings, handler, log, worker pool), ChunkWriter (the
// chunked framing), LoopDetached and WorkerSpin (a worker's wait on the
// socket).
#ifndef ZARN_CIMXML_HTTPSESSION_H
#define ZARN_CIMXML_HTTPSESSION_H

#include <malloc.h>
#include <sys/socket.h>

#include <boost/asio/post.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/optional.hpp>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <sstream>
#include <string>

#include "ChunkWriter.h"
#include "CimHttpHandler.h"
#include "LoopDetached.h"
#include "SessionHost.h"
#include "WorkerSpin.h"
#include "zarn/cimxml/common/HostLog.h"

namespace ZARN {
namespace CimXml {

namespace session_detail {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kHeaderLimit = 64 * 1024;
constexpr std::size_t kDrainLimit = 1024 * 1024;
constexpr std::size_t kTrimAfter = 1024 * 1024;
// How long a worker waits for the next request of the connection it has
// just answered. A client that keeps its connection busy sends it within
// about a hundred microseconds; a longer wait only holds the worker back
// from requests queued meanwhile (with 32 busy connections on 16 workers,
// 1 ms here set the slowest requests' time).
constexpr std::chrono::microseconds kLinger(300);
// For how much of that wait it polls the socket instead of sleeping. A
// keep-alive client sends its next request some tens of microseconds after
// its answer; a worker put to sleep meanwhile has to be woken again, which
// costs (on a virtual machine above all) more than the request itself, and
// starts the request on a cold processor.
constexpr std::chrono::microseconds kSpin(50);
// Requests longer than this are read by the loop.
constexpr std::size_t kLingerBuffer = 64 * 1024;

inline beast::tcp_stream& lowest(beast::tcp_stream& s) { return s; }
inline beast::tcp_stream& lowest(beast::ssl_stream<beast::tcp_stream>& s) { return beast::get_lowest_layer(s); }
inline bool isSecure(const beast::tcp_stream&) { return false; }
inline bool isSecure(const beast::ssl_stream<beast::tcp_stream>&) { return true; }

}  // namespace session_detail

template <class Stream>
class HttpSession : public HttpSessionBase, public std::enable_shared_from_this<HttpSession<Stream>> {
  using Clock = session_detail::Clock;
  using error_code = boost::beast::error_code;

 public:
  template <class... StreamArgs>
  HttpSession(SessionHost& host, std::string peer, StreamArgs&&... args)
      : m_host(host), m_options(host.options()), m_peer(std::move(peer)),
        m_stream(std::forward<StreamArgs>(args)...) {}

  ~HttpSession() override { m_host.ended(this, m_peer); }

  void start() {
    namespace asio = boost::asio;
    asio::dispatch(m_stream.get_executor(), [self = this->shared_from_this()] { self->handshake(); });
  }

  void wind_down() override {
    boost::asio::post(m_stream.get_executor(), [self = this->shared_from_this()] {
      self->m_stopping = true;
      if (!self->m_busy) self->abort();
    });
  }

  void close_now() override {
    // A worker waiting for the loop to write a piece gives up: the loops
    // stop after this.
    m_abandon = true;
    boost::asio::post(m_stream.get_executor(), [self = this->shared_from_this()] {
      self->m_stopping = true;
      // A worker may be writing the answer; it closes when it hands back.
      if (!self->m_inWorker) self->abort();
    });
  }

 private:
  friend class ChunkWriter<HttpSession>;

  // ---- reading a request

  void handshake() { handshake(m_stream); }
  void handshake(boost::beast::tcp_stream&) { awaitRequest(true); }
  void handshake(boost::beast::ssl_stream<boost::beast::tcp_stream>& s) {
    session_detail::lowest(m_stream).expires_after(std::chrono::seconds(m_options.headerTimeout));
    s.async_handshake(boost::asio::ssl::stream_base::server,
                      [self = this->shared_from_this()](error_code ec) {
                        if (ec) {
                          if (self->m_host.log().enabled(LogLevel::Debug))
                            self->m_host.log().write(LogLevel::Debug,
                                                     self->m_peer + ": TLS handshake failed: " + ec.message());
                          return self->abort();
                        }
                        self->awaitRequest(true);
                      });
  }

  void awaitRequest(bool first) {
    m_busy = false;
    m_user.clear();
    if (m_stopping) return abort();
    newParser();
    if (m_buffer.size() > 0) return beginRequest();
    session_detail::lowest(m_stream).expires_after(
        std::chrono::seconds(first ? m_options.headerTimeout : m_options.keepAliveTimeout));
    m_stream.async_read_some(m_buffer.prepare(4096),
                             [self = this->shared_from_this()](error_code ec, std::size_t n) {
                               if (ec) return self->abort();
                               self->m_buffer.commit(n);
                               self->beginRequest();
                             });
  }

  void newParser() {
    m_parser.emplace();
    m_parser->header_limit(session_detail::kHeaderLimit);
    m_parser->body_limit(m_options.maxRequestSize);
  }

  // Takes a request's line and headers: false with the answer made when the
  // request goes no further.
  bool acceptHeaders(const HttpRequest& req) {
    m_version = req.version() == 10 ? 10 : 11;
    m_clientKeepAlive = req.keep_alive();
    m_response = HttpResponse();
    return m_host.handler().check(req, m_peer, session_detail::isSecure(m_stream), &m_response);
  }

  static bool expectsContinue(const HttpRequest& req) {
    auto expect = req.find(boost::beast::http::field::expect);
    return expect != req.end() && boost::beast::iequals(expect->value(), "100-continue");
  }

  void beginRequest() {
    const Clock::time_point now = Clock::now();
    m_requestDeadline = now + std::chrono::seconds(m_options.requestTimeout);
    const Clock::time_point headers = now + std::chrono::seconds(m_options.headerTimeout);
    session_detail::lowest(m_stream).expires_at(std::min(headers, m_requestDeadline));
    boost::beast::http::async_read_header(
        m_stream, m_buffer, *m_parser,
        [self = this->shared_from_this()](error_code ec, std::size_t) { self->onHeaders(ec); });
  }

  void onHeaders(error_code ec) {
    namespace http = boost::beast::http;
    if (ec == http::error::body_limit) return tooLarge();
    if (ec == http::error::header_limit) {
      m_host.log().write(LogLevel::Warn, m_peer + ": request headers over " +
                                             std::to_string(session_detail::kHeaderLimit) + " bytes refused");
      return refuse(http::status::request_header_fields_too_large);
    }
    if (ec == boost::beast::error::timeout) return timedOut("headers");
    if (ec == http::error::end_of_stream || ec == boost::asio::error::eof ||
        ec == boost::asio::error::operation_aborted || ec == boost::asio::error::connection_reset ||
        ec.category() == boost::asio::error::get_ssl_category() || ec == boost::asio::ssl::error::stream_truncated)
      return abort();
    if (ec) {
      if (m_host.log().enabled(LogLevel::Warn))
        m_host.log().write(LogLevel::Warn, m_peer + ": unreadable HTTP request refused");
      return refuse(http::status::bad_request);
    }
    m_busy = true;
    if (!acceptHeaders(m_parser->get())) return send(!m_parser->is_done());
    if (!m_host.handler().needsCredentials()) return readBody();
    // A body that arrived with the headers costs nothing more to hold: the
    // worker checks the credentials and answers in one go.
    const auto length = m_parser->content_length();
    if (m_parser->is_done() || (length && *length <= m_buffer.size())) {
      m_checkCredentials = true;
      return readBody();
    }
    // The check may take a password hash or a PAM conversation: a worker's
    // job, not an I/O thread's.
    m_host.onWorker(m_stream.get_executor(), [self = this->shared_from_this()] {
      std::string user;
      std::chrono::milliseconds delay(0);
      const bool ok = self->m_host.handler().authenticate(self->m_parser->get(), self->m_peer, &user,
                                                          &self->m_response, &delay);
      boost::asio::post(self->m_stream.get_executor(), [self, ok, user, delay] {
        if (!ok) return self->sendLater(delay, !self->m_parser->is_done());
        self->m_user = user;
        self->readBody();
      });
    });
  }

  void readBody() {
    namespace http = boost::beast::http;
    if (m_parser->is_done()) return dispatch();
    const HttpRequest& req = m_parser->get();
    if (expectsContinue(req)) {
      m_continue.emplace(http::status::continue_, req.version());
      session_detail::lowest(m_stream).expires_at(m_requestDeadline);
      return http::async_write(m_stream, *m_continue,
                               [self = this->shared_from_this()](error_code ec, std::size_t) {
                                 if (ec) return self->abort();
                                 self->readRest();
                               });
    }
    readRest();
  }

  void readRest() {
    session_detail::lowest(m_stream).expires_at(m_requestDeadline);
    boost::beast::http::async_read(m_stream, m_buffer, *m_parser,
                                   [self = this->shared_from_this()](error_code ec, std::size_t) {
                                     namespace http = boost::beast::http;
                                     if (ec == http::error::body_limit) return self->tooLarge();
                                     if (ec == boost::beast::error::timeout) return self->timedOut("request");
                                     if (ec) return self->abort();
                                     self->dispatch();
                                   });
  }

  void dispatch() {
    m_request = m_parser->release();
    m_inWorker = true;
    m_host.onWorker(m_stream.get_executor(), [self = this->shared_from_this()] { self->serve(); });
  }

  // ---- on the worker

  // Answers m_request and, until waiting work claims this worker, the
  // requests that follow on this keep-alive connection; then hands the
  // connection back to its loop.
  void serve() {
    while (answerOnWorker()) {
      switch (takeNextRequest()) {
        case Next::Taken:
          break;
        case Next::Refused:
          // check() made the answer; the loop writes it.
          return handBack([self = this->shared_from_this()] { self->send(false); });
        case Next::None:
          return handBack([self = this->shared_from_this()] { self->afterWrite({}); });
      }
    }
  }

  // Runs `next` on the connection's loop, which owns it again from then on.
  template <class Next>
  void handBack(Next next) {
    boost::asio::post(m_stream.get_executor(), [self = this->shared_from_this(), next = std::move(next)]() mutable {
      self->m_inWorker = false;
      self->m_checkCredentials = false;
      next();
    });
  }

  // true: the answer is written whole and the connection may carry the
  // next request, still on this worker; false: the connection is handed
  // back (or being closed).
  bool answerOnWorker() {
    const CimHttpHandler& handler = m_host.handler();
    std::chrono::milliseconds delay(0);
    ChunkWriter<HttpSession> writer(*this);
    bool whole = true;
    m_response = HttpResponse();
    if (!m_checkCredentials || handler.authenticate(m_request, m_peer, &m_user, &m_response, &delay))
      whole = handler.answer(m_request, m_peer, m_user, &m_response, &writer);
    m_request = HttpRequest();
    m_checkCredentials = false;
    if (writer.started()) {
      const bool sent = whole && writer.finish(m_response.body());
      if (writer.size() >= session_detail::kTrimAfter) malloc_trim(0);
      handBack([self = this->shared_from_this(), sent] {
        if (!sent) return self->abort();
        self->afterWrite({});
      });
      return false;
    }
    if (delay.count() > 0) {
      // A throttled refusal waits on the connection's timer, not here.
      handBack([self = this->shared_from_this(), delay] { self->sendLater(delay, false); });
      return false;
    }
    // Each worker's malloc arena would keep the peak of the largest
    // answer it ever built (the instances, the documents) as resident
    // memory; after a large one the freed part goes back to the system.
    if (m_response.body().size() >= session_detail::kTrimAfter) malloc_trim(0);
    prepare(false);
    // Written from here when the socket takes it all: the client has its
    // answer without waiting for an I/O thread to wake.
    const bool written = writeNow(m_stream);
    if (!written) {
      handBack([self = this->shared_from_this()] { self->writeAsync(); });
      return false;
    }
    if (m_writeError || m_close || m_stopping) {
      const error_code ec = m_writeError;
      handBack([self = this->shared_from_this(), ec] { self->afterWrite(ec); });
      return false;
    }
    return true;
  }

  enum class Next { Taken, Refused, None };
  enum class Parsed { Whole, Partial, ForTheLoop };

  // A keep-alive client usually sends its next request within tens of
  // microseconds of reading an answer. Waiting that long here saves the
  // two thread hand-offs (to the loop and back to a worker) that would
  // otherwise cost more than the request itself. When another
  // connection's request waits for a free worker, one worker gives its
  // connection back and takes it, so no connection is served for long
  // ahead of one queued before it; and the wait never lasts longer than
  // kLinger. Only a request that arrives whole in that time is taken here:
  // anything else (a partial or unreadable request, a refusal) is left in
  // the buffer for the loop to read as it would have.
  Next takeNextRequest() { return takeNextRequest(m_stream); }
  Next takeNextRequest(boost::beast::ssl_stream<boost::beast::tcp_stream>&) { return Next::None; }
  Next takeNextRequest(boost::beast::tcp_stream& s) {
    m_serializer.reset();
    m_user.clear();
    {
      // The loop's event poll would wake for every byte that arrives while
      // this worker waits; the socket leaves it meanwhile.
      LoopDetached detached(s.socket());
      if (!detached.ok() || !awaitWholeRequest(detached.fd())) return Next::None;
    }
    m_requestDeadline = Clock::now() + std::chrono::seconds(m_options.requestTimeout);
    if (!acceptHeaders(m_parser->get())) return Next::Refused;
    m_checkCredentials = m_host.handler().needsCredentials();
    m_request = m_parser->release();
    return Next::Taken;
  }

  // Reads from `fd` until m_parser holds a whole request: false when the
  // connection is better left to its loop.
  bool awaitWholeRequest(int fd) {
    const Clock::time_point until = Clock::now() + session_detail::kLinger;
    WorkerSpin spin(m_host, session_detail::kSpin);
    for (;;) {
      if (m_stopping || m_abandon || m_host.yieldToWaitingWork()) return false;
      if (m_buffer.size() > 0) {
        const Parsed parsed = parseWhole();
        if (parsed == Parsed::Whole) return true;
        if (parsed == Parsed::ForTheLoop) return false;
      }
      const Clock::time_point now = Clock::now();
      if (now >= until || m_buffer.size() >= session_detail::kLingerBuffer) return false;
      int flags = 0;
      if (spin.on(now)) {
        flags = MSG_DONTWAIT;
      } else {
        const SessionHost::Wake wake = m_host.awaitReadableOrWork(fd, until);
        if (wake == SessionHost::Wake::TimedOut) continue;
        if (wake != SessionHost::Wake::Readable) return false;
      }
      auto space = m_buffer.prepare(16384);
      const ssize_t n = ::recv(fd, space.data(), space.size(), flags);
      if (n < 0 && flags != 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        __builtin_ia32_pause();
        continue;
      }
      // The end of the stream or a failure is the loop's to see and report.
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) return false;
      if (n > 0) m_buffer.commit(static_cast<std::size_t>(n));
    }
  }

  // Parses the buffer as one whole request into a new parser, consuming it
  // only when complete.
  Parsed parseWhole() {
    newParser();
    m_parser->eager(true);
    auto data = m_buffer.data();
    std::size_t used = 0;
    error_code ec;
    while (!m_parser->is_done()) {
      const std::size_t n = m_parser->put(boost::asio::buffer(data + used), ec);
      used += n;
      if (ec || n == 0) break;
    }
    if (!m_parser->is_done()) {
      // An unreadable request is the loop's to refuse; a client waiting for
      // "100 Continue" before it sends the body would wait for kLinger here.
      const bool forTheLoop = (ec && ec != boost::beast::http::error::need_more) ||
                              (m_parser->is_header_done() && expectsContinue(m_parser->get()));
      m_parser.reset();
      return forTheLoop ? Parsed::ForTheLoop : Parsed::Partial;
    }
    m_buffer.consume(used);
    return Parsed::Whole;
  }

  // ---- answering

  void tooLarge() {
    m_host.log().write(LogLevel::Warn, m_peer + ": request body over " + std::to_string(m_options.maxRequestSize) +
                                           " bytes refused");
    refuse(boost::beast::http::status::payload_too_large);
  }

  void timedOut(const char* what) {
    if (m_host.log().enabled(LogLevel::Debug))
      m_host.log().write(LogLevel::Debug, m_peer + ": " + what + " not complete in time; connection closed");
    abort();
  }

  void refuse(boost::beast::http::status status) {
    m_busy = true;
    m_version = 11;
    m_clientKeepAlive = false;
    m_response = HttpResponse();
    m_response.result(status);
    send(true);
  }

  // send() once `delay` has passed (at once when it is zero); the
  // connection holds nothing but its timer meanwhile.
  void sendLater(std::chrono::milliseconds delay, bool unreadRest) {
    if (delay.count() <= 0) return send(unreadRest);
    m_delay.expires_after(delay);
    m_delay.async_wait([self = this->shared_from_this(), unreadRest](error_code) {
      if (self->m_stopping) return self->abort();
      self->send(unreadRest);
    });
  }

  // Writes m_response; `unreadRest`: part of the request was not read, so
  // the connection cannot carry another one.
  void send(bool unreadRest) {
    prepare(unreadRest);
    m_serializer.emplace(m_response);
    writeAsync();
  }

  void prepare(bool unreadRest) {
    prepareHead(unreadRest);
    m_response.prepare_payload();
  }

  void prepareHead(bool unreadRest) {
    ++m_served;
    m_close = unreadRest || !m_clientKeepAlive || m_stopping || m_served >= m_options.keepAliveRequests;
    m_response.version(m_version);
    m_response.keep_alive(!m_close);
    if (!m_close)
      m_response.set("Keep-Alive", "timeout=" + std::to_string(m_options.keepAliveTimeout) +
                                       ", max=" + std::to_string(m_options.keepAliveRequests - m_served));
  }

  // ---- an answer sent while it is produced (on the worker; see ChunkWriter)

  // The status line and headers of a chunked answer.
  std::string chunkedHead() {
    prepareHead(false);
    m_response.chunked(true);
    m_writeDeadline = Clock::now() + std::chrono::seconds(m_options.requestTimeout);
    std::ostringstream head;
    head << m_response.base();
    return head.str();
  }

  // Writes `bytes` from the worker: what the socket takes at once from here,
  // the rest through the connection's loop, waiting for it. false when the
  // connection failed or the answer could not be written in time.
  bool sendFromWorker(std::string text) {
    if (m_abandon) return false;
    auto bytes = std::make_shared<std::string>(std::move(text));
    std::size_t done = 0;
    if (!writeSomeNow(m_stream, *bytes, &done)) return false;
    if (done == bytes->size()) return true;
    auto result = std::make_shared<std::promise<error_code>>();
    std::future<error_code> written = result->get_future();
    boost::asio::post(m_stream.get_executor(), [self = this->shared_from_this(), bytes, done, result] {
      session_detail::lowest(self->m_stream).expires_at(self->m_writeDeadline);
      boost::asio::async_write(self->m_stream, boost::asio::buffer(bytes->data() + done, bytes->size() - done),
                               [self, bytes, result](error_code ec, std::size_t) { result->set_value(ec); });
    });
    // The loop's own deadline ends the write; this one only covers a loop
    // that stopped with the write still queued.
    const Clock::time_point giveUp = m_writeDeadline + std::chrono::seconds(1);
    while (written.wait_for(std::chrono::milliseconds(50)) == std::future_status::timeout) {
      if (m_abandon || Clock::now() > giveUp) return false;
    }
    return !written.get();
  }

  // What the socket takes without waiting; false on a failed socket.
  bool writeSomeNow(boost::beast::ssl_stream<boost::beast::tcp_stream>&, const std::string&, std::size_t*) {
    return true;
  }
  bool writeSomeNow(boost::beast::tcp_stream& s, const std::string& bytes, std::size_t* done) {
    while (*done < bytes.size()) {
      error_code ec;
      *done += s.socket().write_some(boost::asio::buffer(bytes.data() + *done, bytes.size() - *done), ec);
      if (ec == boost::asio::error::would_block || ec == boost::asio::error::try_again) return true;
      if (ec) return false;
    }
    return true;
  }

  // On a worker, while the strand leaves the socket alone: true when the
  // answer is written (or the socket failed, in m_writeError); false when
  // the rest must wait for the socket to take more.
  bool writeNow(boost::beast::ssl_stream<boost::beast::tcp_stream>&) {
    m_serializer.emplace(m_response);
    return false;
  }
  bool writeNow(boost::beast::tcp_stream& s) {
    m_serializer.emplace(m_response);
    m_writeError = {};
    while (!m_serializer->is_done()) {
      boost::beast::http::write_some(s.socket(), *m_serializer, m_writeError);
      if (m_writeError == boost::asio::error::would_block || m_writeError == boost::asio::error::try_again) {
        m_writeError = {};
        return false;
      }
      if (m_writeError) return true;
    }
    return true;
  }

  void writeAsync() {
    session_detail::lowest(m_stream).expires_after(std::chrono::seconds(m_options.requestTimeout));
    boost::beast::http::async_write(m_stream, *m_serializer,
                                    [self = this->shared_from_this()](error_code ec, std::size_t) {
                                      self->afterWrite(ec);
                                    });
  }

  void afterWrite(error_code ec) {
    m_serializer.reset();
    m_response = HttpResponse();
    if (ec) return abort();
    if (m_close || m_stopping) return finish();
    awaitRequest(false);
  }

  // ---- closing

  void abort() {
    error_code ignored;
    session_detail::lowest(m_stream).socket().shutdown(boost::asio::ip::tcp::socket::shutdown_both, ignored);
    session_detail::lowest(m_stream).close();
  }

  // After the last answer: end the TLS session, or on plain TCP stop
  // sending and drain what the client still sends for a moment.
  void finish() { finish(m_stream); }
  void finish(boost::beast::ssl_stream<boost::beast::tcp_stream>& s) {
    session_detail::lowest(m_stream).expires_after(std::chrono::seconds(1));
    s.async_shutdown([self = this->shared_from_this()](error_code) { self->abort(); });
  }
  void finish(boost::beast::tcp_stream& s) {
    error_code ignored;
    s.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
    s.expires_after(std::chrono::seconds(1));
    m_buffer.clear();
    drain();
  }
  void drain() {
    m_stream.async_read_some(m_buffer.prepare(16384), [self = this->shared_from_this()](error_code ec, std::size_t n) {
      self->m_drained += n;
      self->m_buffer.clear();
      if (ec || self->m_drained > session_detail::kDrainLimit || self->m_stopping) return self->abort();
      self->drain();
    });
  }

  SessionHost& m_host;
  const ServerOptions& m_options;
  const std::string m_peer;
  Stream m_stream;
  boost::asio::steady_timer m_delay{m_stream.get_executor()};
  boost::beast::flat_buffer m_buffer;
  boost::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> m_parser;
  boost::optional<boost::beast::http::response<boost::beast::http::empty_body>> m_continue;
  HttpRequest m_request;
  HttpResponse m_response;
  boost::optional<boost::beast::http::response_serializer<boost::beast::http::string_body>> m_serializer;
  error_code m_writeError;
  std::string m_user;
  Clock::time_point m_requestDeadline;
  unsigned m_version = 11;
  bool m_clientKeepAlive = false;
  int m_served = 0;
  std::size_t m_drained = 0;
  bool m_busy = false;
  std::atomic<bool> m_stopping{false};
  std::atomic<bool> m_abandon{false};
  Clock::time_point m_writeDeadline;
  bool m_inWorker = false;
  bool m_checkCredentials = false;
  bool m_close = false;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_HTTPSESSION_H
