#include "zarn/cimxml/connections/CimServer.h"

#include <openssl/ssl.h>
#include <poll.h>

#include <cerrno>
#include <ctime>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

#include "CimHttpHandler.h"
#include "ConnectionLimit.h"
#include "HttpSession.h"
#include "WakeSignal.h"

namespace ZARN {
namespace CimXml {

namespace asio = boost::asio;
namespace beast = boost::beast;
using tcp = asio::ip::tcp;

class CimServer::Impl : public SessionHost {
 public:
  Impl(const ServerOptions& options, const CimOperations& operations, Authenticator* authenticator,
       HostLog& log)
      : m_options(options),
        m_handler(m_options, operations, authenticator, log),
        m_log(log),
        m_limit(static_cast<std::size_t>(options.maxConnections),
                static_cast<std::size_t>(options.maxConnectionsPerAddress)),
        m_workers(static_cast<std::size_t>(options.threads)),
        m_work(asio::make_work_guard(m_io)),
        m_plain(m_io),
        m_secure(m_io),
        m_grace(m_io) {
    // One loop per I/O thread, each connection on one of them: threads
    // sharing a loop would contend for its queue on every event.
    for (int i = 0; i < std::max(1, options.ioThreads); ++i) {
      m_loops.emplace_back(new asio::io_context(1));
      m_loopWork.push_back(asio::make_work_guard(*m_loops.back()));
    }
  }

  ~Impl() override {
    // Handlers still queued (a run() that never began) hold sessions that
    // report to this object as they go.
    m_work.reset();
    m_loopWork.clear();
    m_workers.join();
  }

  bool bind(std::string* error) {
    if (!listen(m_plain, m_options.address, m_options.port, &m_port, error)) return false;
    if (!m_options.tlsCertificate.empty() && !m_options.tlsPrivateKey.empty()) {
      if (!makeTlsContext(error)) return false;
      if (!listen(m_secure, m_options.httpsAddress, m_options.httpsPort, &m_httpsPort, error)) return false;
    }
    return true;
  }

  int port() const { return m_port; }
  int httpsPort() const { return m_httpsPort; }

  bool run() {
    if (m_port <= 0) return false;
    accept(m_plain, false);
    if (m_tls) accept(m_secure, true);
    std::vector<std::thread> io;
    for (auto& loop : m_loops) io.emplace_back([&loop] { loop->run(); });
    m_io.run();
    for (std::thread& t : io) t.join();
    // Only answers being computed are left; no client can hold them up.
    m_workers.join();
    return true;
  }

  void stop() {
    asio::post(m_io, [this] { windDown(); });
  }

  // SessionHost
  const ServerOptions& options() const override { return m_options; }
  const CimHttpHandler& handler() const override { return m_handler; }
  HostLog& log() override { return m_log; }
  void onWorker(const asio::any_io_executor& loop, std::function<void()> work) override {
    m_waiting.fetch_add(1, std::memory_order_relaxed);
    asio::post(m_workers, [this, guard = asio::prefer(loop, asio::execution::outstanding_work.tracked),
                           work = std::move(work)] {
      m_busy.fetch_add(1, std::memory_order_relaxed);
      m_waiting.fetch_sub(1, std::memory_order_relaxed);
      work();
      // A worker that made way stops counting as one on its way first, so
      // that for a moment the work left over looks larger, never smaller.
      if (t_madeWay) {
        t_madeWay = false;
        m_makingWay.fetch_sub(1, std::memory_order_relaxed);
      }
      m_busy.fetch_sub(1, std::memory_order_relaxed);
    });
    // A worker waiting on a connection's next request is to make way.
    if (unservedWork() > 0) m_signal.raise();
  }
  // Work just posted counts as waiting until a worker takes it, less the
  // idle workers that will take it, less the workers already on their way
  // to it (they made way and still count as busy until they are back).
  int unservedWork() const { return unservedWork(m_makingWay.load(std::memory_order_relaxed)); }
  int unservedWork(int makingWay) const {
    return m_waiting.load(std::memory_order_relaxed) -
           (m_options.threads - m_busy.load(std::memory_order_relaxed)) - makingWay;
  }
  bool yieldToWaitingWork() override {
    int making = m_makingWay.load(std::memory_order_relaxed);
    for (;;) {
      if (unservedWork(making) <= 0) return false;
      if (m_makingWay.compare_exchange_weak(making, making + 1, std::memory_order_relaxed)) {
        t_madeWay = true;
        return true;
      }
    }
  }
  Wake awaitReadableOrWork(int socket, std::chrono::steady_clock::time_point until) override {
    for (;;) {
      if (yieldToWaitingWork()) return Wake::WorkWaiting;
      const auto left = until - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) return Wake::TimedOut;
      const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(left).count();
      timespec wait{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
      pollfd p[2] = {{socket, POLLIN, 0}, {m_signal.descriptor(), POLLIN, 0}};
      const int ready = ppoll(p, 2, &wait, nullptr);
      if (ready < 0 && errno != EINTR) return Wake::Failed;
      if (ready <= 0) continue;
      if (p[0].revents != 0) return Wake::Readable;
      if (yieldToWaitingWork()) return Wake::WorkWaiting;
      // Other workers made way already, or the work was taken: lower the
      // signal and look again, as work posted before the signal went down
      // raised it before and is seen now, and work posted after raises it
      // again.
      m_signal.clear();
      if (yieldToWaitingWork()) return Wake::WorkWaiting;
    }
  }
  // Workers that poll take processors from the clients whose next request
  // they wait for, and from the other workers: at most a quarter of the
  // processors poll at once, and none while more than half the workers are
  // busy (then the connections outnumber the workers, and the processors
  // are better left to the requests queued meanwhile).
  bool beginSpin() override {
    if (m_busy.load(std::memory_order_relaxed) > m_options.threads / 2) return false;
    if (m_spinning.fetch_add(1, std::memory_order_relaxed) < m_spinSlots) return true;
    m_spinning.fetch_sub(1, std::memory_order_relaxed);
    return false;
  }
  void endSpin() override { m_spinning.fetch_sub(1, std::memory_order_relaxed); }
  void ended(HttpSessionBase* session, const std::string& peer) override {
    m_limit.release(peer);
    std::lock_guard<std::mutex> lock(m_sessionsMutex);
    m_sessions.erase(session);
  }

 private:
  bool listen(tcp::acceptor& acceptor, const std::string& address, int port, int* bound, std::string* error) {
    *error = "cannot listen on " + address + " port " + std::to_string(port);
    beast::error_code ec;
    tcp::resolver resolver(m_io);
    const auto endpoints = resolver.resolve(address, std::to_string(port),
                                            tcp::resolver::passive | tcp::resolver::numeric_service, ec);
    if (ec) return false;
    for (const auto& entry : endpoints) {
      acceptor.close(ec);
      acceptor.open(entry.endpoint().protocol(), ec);
      if (ec) continue;
      // Reusing an address in TIME_WAIT is all a restart needs; SO_REUSEPORT
      // would let a second host take half the connections (and run a second
      // scheduler over the same store).
      acceptor.set_option(asio::socket_base::reuse_address(true), ec);
      acceptor.bind(entry.endpoint(), ec);
      if (ec) continue;
      acceptor.listen(asio::socket_base::max_listen_connections, ec);
      if (ec) continue;
      *bound = acceptor.local_endpoint().port();
      error->clear();
      return true;
    }
    acceptor.close(ec);
    return false;
  }

  bool makeTlsContext(std::string* error) {
    m_tls.reset(new asio::ssl::context(asio::ssl::context::tls_server));
    m_tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                       asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                       asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
    SSL_CTX_set_min_proto_version(m_tls->native_handle(), TLS1_2_VERSION);
    beast::error_code ec;
    m_tls->use_certificate_chain_file(m_options.tlsCertificate, ec);
    if (ec) {
      *error = "tls_certificate " + m_options.tlsCertificate + ": " + ec.message();
      return false;
    }
    m_tls->use_private_key_file(m_options.tlsPrivateKey, asio::ssl::context::pem, ec);
    if (ec) {
      *error = "tls_private_key " + m_options.tlsPrivateKey + ": " + ec.message();
      return false;
    }
    if (SSL_CTX_check_private_key(m_tls->native_handle()) != 1) {
      *error = "tls_private_key " + m_options.tlsPrivateKey + " does not belong to the certificate";
      return false;
    }
    return true;
  }

  void accept(tcp::acceptor& acceptor, bool secure) {
    asio::io_context& loop = *m_loops[m_nextLoop++ % m_loops.size()];
    acceptor.async_accept(loop, [this, &acceptor, secure](beast::error_code ec, tcp::socket s) {
      if (m_stopping) return;
      if (!ec) admit(std::move(s), secure);
      // Out of descriptors and the like: keep accepting, the next may work.
      accept(acceptor, secure);
    });
  }

  void admit(tcp::socket socket, bool secure) {
    beast::error_code ec;
    const tcp::endpoint remote = socket.remote_endpoint(ec);
    if (ec) return;
    const std::string peer = remote.address().to_string();
    std::string why;
    if (!m_limit.admit(peer, &why)) {
      socket.close(ec);
      logRefused(peer, why);
      return;
    }
    // Headers and body go out in separate writes; without this, Nagle and
    // delayed acknowledgements hold answers back by tens of milliseconds.
    socket.set_option(tcp::no_delay(true), ec);
    // Workers write answers straight to the socket when it takes them.
    socket.non_blocking(true, ec);
    std::shared_ptr<HttpSessionBase> session;
    if (secure) {
      auto s = std::make_shared<HttpSession<beast::ssl_stream<beast::tcp_stream>>>(*this, peer, std::move(socket),
                                                                                   *m_tls);
      session = s;
      remember(session);
      s->start();
    } else {
      auto s = std::make_shared<HttpSession<beast::tcp_stream>>(*this, peer, std::move(socket));
      session = s;
      remember(session);
      s->start();
    }
  }

  void remember(const std::shared_ptr<HttpSessionBase>& session) {
    std::lock_guard<std::mutex> lock(m_sessionsMutex);
    m_sessions[session.get()] = session;
  }

  // A flood of refused connections is one log line a second, with a count.
  void logRefused(const std::string& peer, const std::string& why) {
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_refusedMutex);
    if (now - m_lastRefusedLog < std::chrono::seconds(1)) {
      ++m_refusedUnlogged;
      return;
    }
    m_lastRefusedLog = now;
    std::string line = "connection from " + peer + " closed: " + why;
    if (m_refusedUnlogged > 0) line += " (and " + std::to_string(m_refusedUnlogged) + " more refused before)";
    m_refusedUnlogged = 0;
    m_log.write(LogLevel::Warn, line);
  }

  std::vector<std::shared_ptr<HttpSessionBase>> sessions() {
    std::vector<std::shared_ptr<HttpSessionBase>> out;
    std::lock_guard<std::mutex> lock(m_sessionsMutex);
    for (auto& s : m_sessions) {
      if (auto p = s.second.lock()) out.push_back(std::move(p));
    }
    return out;
  }

  void windDown() {
    if (m_stopping) return;
    m_stopping = true;
    beast::error_code ec;
    m_plain.close(ec);
    m_secure.close(ec);
    for (auto& s : sessions()) s->wind_down();
    m_work.reset();
    m_loopWork.clear();
    m_grace.expires_after(std::chrono::milliseconds(m_options.stopGraceMs));
    m_grace.async_wait([this](beast::error_code e) {
      if (e) return;
      for (auto& s : sessions()) s->close_now();
      // Answers still being computed are not written any more.
      for (auto& loop : m_loops) loop->stop();
      m_io.stop();
    });
    // The timer alone must not keep the loop up once every session is gone.
    watchForLastSession();
  }

  void watchForLastSession() {
    bool none;
    {
      std::lock_guard<std::mutex> lock(m_sessionsMutex);
      none = m_sessions.empty();
    }
    if (none) {
      m_grace.cancel();
      return;
    }
    m_poll.reset(new asio::steady_timer(m_io, std::chrono::milliseconds(20)));
    m_poll->async_wait([this](beast::error_code e) {
      if (!e) watchForLastSession();
    });
  }

  const ServerOptions m_options;
  CimHttpHandler m_handler;
  HostLog& m_log;
  ConnectionLimit m_limit;
  std::mutex m_sessionsMutex;
  std::unordered_map<HttpSessionBase*, std::weak_ptr<HttpSessionBase>> m_sessions;
  std::mutex m_refusedMutex;
  std::chrono::steady_clock::time_point m_lastRefusedLog{};
  std::size_t m_refusedUnlogged = 0;
  std::unique_ptr<asio::ssl::context> m_tls;
  // The loop and the pool go before what their sessions report to.
  asio::thread_pool m_workers;
  asio::io_context m_io;
  asio::executor_work_guard<asio::io_context::executor_type> m_work;
  std::vector<std::unique_ptr<asio::io_context>> m_loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> m_loopWork;
  std::size_t m_nextLoop = 0;
  tcp::acceptor m_plain;
  tcp::acceptor m_secure;
  asio::steady_timer m_grace;
  std::unique_ptr<asio::steady_timer> m_poll;
  std::atomic<bool> m_stopping{false};
  std::atomic<int> m_waiting{0};
  std::atomic<int> m_busy{0};
  // Workers that made way for waiting work and are not back in the pool
  // yet, and the signal that wakes those waiting on a connection to do so.
  std::atomic<int> m_makingWay{0};
  static thread_local bool t_madeWay;
  std::atomic<int> m_spinning{0};
  const int m_spinSlots = static_cast<int>(std::thread::hardware_concurrency() / 4);
  WakeSignal m_signal;
  int m_port = -1;
  int m_httpsPort = -1;
};

thread_local bool CimServer::Impl::t_madeWay = false;

CimServer::CimServer(const ServerOptions& options, const CimOperations& operations, Authenticator* authenticator,
                     HostLog& log)
    : m_impl(new Impl(options, operations, authenticator, log)) {}

CimServer::~CimServer() = default;

bool CimServer::bind(std::string* error) { return m_impl->bind(error); }
int CimServer::port() const { return m_impl->port(); }
int CimServer::httpsPort() const { return m_impl->httpsPort(); }
bool CimServer::run() { return m_impl->run(); }
void CimServer::stop() { m_impl->stop(); }

}  // namespace CimXml
}  // namespace ZARN
