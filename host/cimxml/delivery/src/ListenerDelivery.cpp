/*
 * Keeps a map of queues by destination key, each with its own thread, lock and export client.
 * deliver() finds or starts a queue and pushes a copy of the indication; the queue's run() takes
 * the oldest, renders it once and lets send() repeat the export until it is delivered, given up or
 * stopped. The map's lock is separate from each queue's, and a queue's lock is let go during
 * network calls, so pushing does not wait for a listener. Ending a queue takes stop() and then
 * join().
 */
#include "zarn/cimxml/delivery/ListenerDelivery.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <thread>
#include <utility>
#include <vector>

#include "zarn/cimxml/delivery/ExportMessage.h"
#include "zarn/cimxml/delivery/ListenerUrl.h"

namespace ZARN {
namespace CimXml {

namespace {

using Clock = std::chrono::steady_clock;

// Message IDs only need to tell a host's requests apart.
std::atomic<unsigned long long> g_nextMessageId{1};

// Holds copies, so the caller's objects may go once deliver() returns. The URL travels with each
// indication: a changed destination URL affects only what is queued afterwards.
struct Pending {
  std::string url;
  DeliveryRetry retry;
  Host::CimInstance indication;
};

// How an indication is named in the log: its class and identifier.
std::string describe(const Host::CimInstance& indication) {
  std::string out = indication.className();
  const Host::CimValue* id = indication.get("IndicationIdentifier");
  if (id && !id->isNull() && !id->isArray()) out += " \"" + id->asString() + "\"";
  return HostLog::printable(out);
}

}  // namespace

// One destination: the indications waiting for it, and the thread that
// sends them one after the other.
class ListenerDelivery::Queue {
 public:
  Queue(HostLog& log, const ListenerDeliveryOptions& options, const std::string& url)
      : m_log(log), m_options(options), m_client(options.client), m_logUrl(logUrl(url)) {}

  ~Queue() {
    stop();
    join();
  }

  // Kept apart from the constructor so that the thread starts on a fully built object.
  void start() { m_thread = std::thread([this] { run(); }); }

  void push(Pending pending) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logUrl = logUrl(pending.url);
    // The indication being sent has already left m_waiting and is neither counted nor dropped
    // here. With a limit of 3 and A, B, C waiting, D pushes A out and leaves B, C, D.
    if (m_waiting.size() >= std::max<std::size_t>(m_options.queueLimit, 1)) {
      m_waiting.pop_front();
      ++m_unreportedDrops;
      reportDrops(false);
    }
    m_waiting.push_back(std::move(pending));
    m_wake.notify_one();
  }

  // Asks the thread to end, cutting an export in progress.
  void stop() {
    {
      // Set under the lock, so that the thread cannot check its condition, miss the change and
      // then sleep through the notification.
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stopping = true;
      m_wake.notify_all();
    }
    // Comes after m_stopping is set: when the cut export returns, send() sees the stop and does
    // not count a failed try.
    m_client.cancel();
  }

  // May be called again, as the destructor does after forget(): a joined thread is no longer
  // joinable.
  void join() {
    if (m_thread.joinable()) m_thread.join();
  }

 private:
  static std::string logUrl(const std::string& url) { return HostLog::printable(urlForLog(url)); }

  Clock::time_point now() const { return m_options.clock ? m_options.clock() : Clock::now(); }

  // Called with m_mutex held.
  void reportDrops(bool always) {
    if (m_unreportedDrops == 0) return;
    const Clock::time_point t = now();
    // m_reported lets the first drop be logged at once. With a period of 60 s, a drop at 0 s is
    // logged, drops at 10 s and 50 s are only counted, and the first call from 60 s on reports 2.
    if (!always && m_reported && t - m_lastReport < m_options.dropReportPeriod) return;
    m_log.write(LogLevel::Warn, "listener " + m_logUrl + ": its queue is full (" +
                                    std::to_string(m_options.queueLimit) + " indications); " +
                                    std::to_string(m_unreportedDrops) +
                                    " dropped, the oldest first, since the last report");
    m_unreportedDrops = 0;
    m_reported = true;
    m_lastReport = t;
  }

  // Waits `interval` or until stop(); false when stopped. Called with
  // `lock` held.
  bool pause(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds interval) {
    // The condition looks at m_stopping alone, so a push() that wakes the thread does not shorten
    // the interval.
    m_wake.wait_for(lock, std::max(interval, m_options.shortestRetryInterval), [this] { return m_stopping; });
    return !m_stopping;
  }

  void run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // Becomes 1 when a stop interrupts an indication already taken off the queue, so that the
    // closing count includes it.
    std::size_t inHand = 0;
    for (;;) {
      m_wake.wait(lock, [this] { return m_stopping || !m_waiting.empty(); });
      if (m_stopping) break;
      Pending pending = std::move(m_waiting.front());
      m_waiting.pop_front();
      // The body is rendered without the lock, so that push() need not wait for it. Retries reuse
      // this body and so its message ID.
      lock.unlock();
      const std::string body = exportIndicationRequest(pending.indication, g_nextMessageId.fetch_add(1));
      lock.lock();
      if (!send(lock, pending, body)) {
        inHand = 1;
        break;
      }
      // Logs drops held back by the period even when no further drop comes.
      reportDrops(false);
    }
    const std::size_t left = m_waiting.size() + inHand;
    reportDrops(true);
    if (left > 0)
      m_log.write(LogLevel::Info, "listener " + m_logUrl + ": " + std::to_string(left) +
                                      " indications not delivered, delivery ends");
  }

  // Exports one indication, with its retries; false when stopped before
  // it was delivered or given up. Called with `lock` held, which is let go
  // while the export runs.
  bool send(std::unique_lock<std::mutex>& lock, const Pending& pending, const std::string& body) {
    unsigned failures = 0;
    for (;;) {
      lock.unlock();
      const ExportResult result = m_client.post(pending.url, body);
      lock.lock();
      if (m_stopping) return false;
      // Any answer ends the unreachable spell, a refusal too. The count logged adds 1 for the
      // indication in hand, which is no longer in m_waiting.
      if (result.kind != ExportResult::Kind::Unreachable && m_unreachable) {
        m_unreachable = false;
        m_log.write(LogLevel::Info, "listener " + m_logUrl + " answers again; " +
                                        std::to_string(m_waiting.size() + 1) + " indications to deliver");
      }
      if (result.kind == ExportResult::Kind::Delivered) return true;
      // While the listener is unreachable, an indication waits for it
      // rather than spending its tries.
      if (!(m_unreachable && result.kind == ExportResult::Kind::Unreachable)) ++failures;
      // `attempts` counts the tries after the first: with 3, failures 1 to 3 each lead to a pause
      // and the fourth drops the indication.
      if (failures > pending.retry.attempts) {
        m_log.write(LogLevel::Warn, "listener " + m_logUrl + ": " + describe(pending.indication) + " not delivered after " +
                                        std::to_string(failures) + " tries, dropped: " + HostLog::printable(result.error));
        if (result.kind == ExportResult::Kind::Unreachable) {
          m_unreachable = true;
          m_log.write(LogLevel::Warn, "listener " + m_logUrl +
                                          " is unreachable; its indications wait in its queue until it answers");
          // Spaces out the next indication's first try. The result can be ignored, since run()
          // checks m_stopping before it takes another.
          pause(lock, pending.retry.interval);
        }
        // True means done with, whether delivered or dropped, so run() moves on.
        return true;
      }
      if (m_log.enabled(LogLevel::Debug))
        m_log.write(LogLevel::Debug, "listener " + m_logUrl + ": " + describe(pending.indication) +
                                         " not delivered, tried again later: " + HostLog::printable(result.error));
      // During an unreachable spell the thread can stay in this loop for long, so held-back drops
      // are reported from here as well.
      reportDrops(false);
      if (!pause(lock, pending.retry.interval)) return false;
    }
  }

  HostLog& m_log;
  // Refers to the owning ListenerDelivery's options, which must outlive the queue and its thread.
  const ListenerDeliveryOptions& m_options;
  ExportClient m_client;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::deque<Pending> m_waiting;
  // Guarded by m_mutex, as is everything below.
  std::string m_logUrl;
  bool m_stopping = false;
  bool m_unreachable = false;
  std::size_t m_unreportedDrops = 0;
  bool m_reported = false;
  Clock::time_point m_lastReport;
  std::thread m_thread;
};

ListenerDelivery::ListenerDelivery(HostLog& log, ListenerDeliveryOptions options)
    : m_log(log), m_options(std::move(options)) {
  if (m_options.queueLimit == 0) m_options.queueLimit = 1;
}

ListenerDelivery::~ListenerDelivery() {
  std::map<std::string, std::shared_ptr<Queue>> queues;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_closing = true;
    // Taken out under the lock but stopped and joined outside it; a deliver() that gets the lock
    // later sees m_closing and returns.
    queues.swap(m_queues);
  }
  // All are told first, so that they end side by side.
  for (auto& q : queues) q.second->stop();
  for (auto& q : queues) q.second->join();
}

void ListenerDelivery::deliver(const ListenerDestination& destination, const DeliveryRetry& retry,
                               const Host::CimInstance& indication) {
  try {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_closing) return;
    // Creates an empty slot for a new key. The lock is held until the push is done, so forget()
    // cannot remove the queue in between.
    std::shared_ptr<Queue>& queue = m_queues[destination.key];
    if (!queue) {
      std::shared_ptr<Queue> made = std::make_shared<Queue>(m_log, m_options, destination.url);
      made->start();
      // Stored only once its thread runs; if making or starting it throws, the slot stays empty.
      queue = std::move(made);
    }
    queue->push(Pending{destination.url, retry, indication});
  } catch (const std::exception& e) {
    // Most likely no thread could be started: the indication is lost, the
    // caller's request is not.
    {
      // The lock taken in the try block was released when the exception left it, so locking again
      // does not deadlock.
      std::lock_guard<std::mutex> lock(m_mutex);
      auto it = m_queues.find(destination.key);
      // Removes only an empty slot; a working queue whose push failed stays.
      if (it != m_queues.end() && !it->second) m_queues.erase(it);
    }
    m_log.write(LogLevel::Error, "listener " + HostLog::printable(urlForLog(destination.url)) + ": " +
                                     describe(indication) + " not queued: " + e.what());
  }
}

void ListenerDelivery::forget(const std::string& destinationKey) {
  std::shared_ptr<Queue> queue;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_queues.find(destinationKey);
    if (it == m_queues.end()) return;
    queue = std::move(it->second);
    m_queues.erase(it);
  }
  // The slot can be empty if starting its queue failed and deliver() has not yet locked again to
  // erase it.
  if (!queue) return;
  queue->stop();
  // Waits for the thread without holding the map's lock, so other destinations are not held up. A
  // later deliver() for this key starts a new queue.
  queue->join();
}

}  // namespace CimXml
}  // namespace ZARN
