/*
 * Queues a provider's indications and hands them to the broker one after another on a separate
 * thread. deliver() takes ownership of an indication, tests it against the filters and queues it;
 * run() takes items off the queue and send() turns them into CMPI instances for the broker.
 * start() must succeed before anything is taken, and stop() joins the thread and frees what is
 * left. The filters and the queue have a mutex each, and no method holds both at once. An Item has
 * no destructor, so whoever takes one off the queue must call free_item().
 */
#include "Indication_Sender.h"

#include <algorithm>
#include <utility>

#include "CMPI_Convert.h"
#include "cimple/String.h"
#include "zcmpi/cmpi.h"

namespace cimple {

namespace {

void release_instance(CMPIInstance* ci) {
  if (ci && ci->ft && ci->ft->release) ci->ft->release(ci);
}

}  // namespace

Indication_Sender::Indication_Sender(const CMPIBroker* broker, const Meta_Repository* repository)
    : m_broker(broker), m_repository(repository) {}

Indication_Sender::~Indication_Sender() { stop(); }

void Indication_Sender::add_filter(const std::string& query, const std::string& class_name,
                                   const std::string& name_space) {
  // Looked up once here, so wanted() need not search by name for each indication. A null result
  // makes wanted() answer true for every class.
  const Meta_Class* mc = m_repository && !class_name.empty()
                             ? find_meta_class(m_repository, class_name.c_str())
                             : nullptr;
  std::lock_guard<std::mutex> lock(m_filter_mutex);
  m_filters.push_back(Filter{query, class_name, mc, name_space});
}

// The same filter added twice is stored twice and needs two removals, so only the first match is
// erased.
bool Indication_Sender::remove_filter(const std::string& query, const std::string& class_name) {
  std::lock_guard<std::mutex> lock(m_filter_mutex);
  for (std::vector<Filter>::iterator it = m_filters.begin(); it != m_filters.end(); ++it) {
    if (it->query != query) continue;
    if (!class_name.empty() && !eqi(it->class_name.c_str(), class_name.c_str())) continue;
    m_filters.erase(it);
    return true;
  }
  return false;
}

bool Indication_Sender::wanted(const Meta_Class* indication_class) const {
  {
    std::lock_guard<std::mutex> lock(m_queue_mutex);
    if (!m_running || m_stopping) return false;
  }
  std::lock_guard<std::mutex> lock(m_filter_mutex);
  for (const Filter& f : m_filters) {
    if (!f.meta_class) return true;
    // A filter on a base class also takes its subclasses: with a filter on A and an indication of
    // B derived from A, the walk misses at B and matches at A.
    for (const Meta_Class* c = indication_class; c; c = c->super_meta_class) {
      if (c == f.meta_class || eqi(c->name, f.meta_class->name)) return true;
    }
  }
  return false;
}

std::string Indication_Sender::name_space() const {
  std::lock_guard<std::mutex> lock(m_filter_mutex);
  for (std::vector<Filter>::const_reverse_iterator it = m_filters.rbegin(); it != m_filters.rend(); ++it) {
    if (!it->name_space.empty()) return it->name_space;
  }
  return "root/cimv2";
}

void Indication_Sender::free_item(Item& item) {
  destroy(item.indication);
  item.indication = nullptr;
  for (std::pair<std::string, Instance*>& e : item.embedded) destroy(e.second);
  item.embedded.clear();
}

bool Indication_Sender::deliver(Instance* indication, const Embedded* embedded, size_t count) {
  Item item;
  item.indication = indication;
  try {
    for (size_t i = 0; i < count; ++i) {
      if (embedded[i].instance) item.embedded.emplace_back(embedded[i].property, embedded[i].instance);
    }
  } catch (...) {
    // Out of memory: what was not taken into the item is freed here.
    for (size_t i = item.embedded.size(); i < count; ++i) destroy(embedded[i].instance);
    free_item(item);
    return false;
  }
  if (!indication || !indication->meta_class || !wanted(indication->meta_class)) {
    free_item(item);
    return false;
  }
  Item oldest;
  {
    std::lock_guard<std::mutex> lock(m_queue_mutex);
    // Tested again because stop() may have run since wanted() released the mutex; an item queued
    // after that would wait with no thread to send it.
    if (!m_running || m_stopping) {
      free_item(item);
      return false;
    }
    try {
      m_queue.push_back(std::move(item));
    } catch (...) {
      free_item(item);
      return false;
    }
    if (m_queue.size() > QUEUE_LIMIT) {
      // With 1000 items waiting, the push makes 1001 and the front one goes, leaving 1000. It is
      // freed after the lock is released, so the sending thread does not wait for that.
      oldest = std::move(m_queue.front());
      m_queue.pop_front();
      ++m_dropped;
    }
  }
  m_queue_changed.notify_one();
  free_item(oldest);
  return true;
}

size_t Indication_Sender::dropped() const {
  std::lock_guard<std::mutex> lock(m_queue_mutex);
  return m_dropped;
}

bool Indication_Sender::start(const CMPIContext* ctx) {
  std::lock_guard<std::mutex> lock(m_queue_mutex);
  if (m_running) return true;
  if (!m_broker || !m_broker->bft || !m_broker->bft->prepareAttachThread) return false;
  CMPIContext* prepared = m_broker->bft->prepareAttachThread(m_broker, ctx);
  if (!prepared) return false;
  try {
    m_stopping = false;
    m_thread = std::thread(&Indication_Sender::run, this, prepared);
  } catch (...) {
    // No thread: the prepared context is given back as the thread would.
    if (m_broker->bft->attachThread(m_broker, prepared).rc == CMPI_RC_OK) {
      m_broker->bft->detachThread(m_broker, prepared);
    }
    return false;
  }
  m_running = true;
  return true;
}

void Indication_Sender::stop(bool send_queued) {
  std::deque<Item> left;
  {
    std::lock_guard<std::mutex> lock(m_queue_mutex);
    if (!m_running) return;
    m_stopping = true;
    m_send_queued = send_queued;
  }
  m_queue_changed.notify_all();
  if (m_thread.joinable()) m_thread.join();
  {
    std::lock_guard<std::mutex> lock(m_queue_mutex);
    // m_running falls only after the join: start() assigns m_thread when it is false, and
    // assigning over a thread not yet joined would end the process.
    left.swap(m_queue);
    m_running = false;
    m_stopping = false;
    m_send_queued = false;
  }
  for (Item& item : left) free_item(item);
}

void Indication_Sender::run(CMPIContext* ctx) {
  const bool attached = m_broker->bft->attachThread(m_broker, ctx).rc == CMPI_RC_OK;
  for (;;) {
    Item item;
    {
      std::unique_lock<std::mutex> lock(m_queue_mutex);
      m_queue_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
      // With m_send_queued the loop goes on until the queue is empty; without it the rest is left
      // for stop() to free. Of three waiting items, the first way takes three and the second none.
      if (m_stopping && (!m_send_queued || m_queue.empty())) break;
      item = std::move(m_queue.front());
      m_queue.pop_front();
    }
    if (attached) {
      try {
        send(ctx, item, name_space());
      } catch (...) {
        // An indication that cannot be made is lost; the next ones still go.
      }
    }
    free_item(item);
  }
  if (attached) m_broker->bft->detachThread(m_broker, ctx);
}

void Indication_Sender::send(const CMPIContext* ctx, const Item& item, const std::string& name_space) {
  CMPIInstance* ci = nullptr;
  if (!cmpi::make_instance(m_broker, name_space, item.indication, nullptr, ci).ok() || !ci) {
    release_instance(ci);
    return;
  }
  std::vector<CMPIInstance*> parts;
  for (const std::pair<std::string, Instance*>& e : item.embedded) {
    CMPIInstance* part = nullptr;
    if (!cmpi::make_instance(m_broker, name_space, e.second, nullptr, part).ok() || !part) {
      release_instance(part);
      continue;
    }
    parts.push_back(part);
    CMPIValue v;
    v.inst = part;
    ci->ft->setProperty(ci, e.first.c_str(), &v, CMPI_instance);
  }
  m_broker->bft->deliverIndication(m_broker, ctx, name_space.c_str(), ci);
  // The parts are released after the instance they were set in, which may refer to them until
  // then.
  release_instance(ci);
  for (CMPIInstance* part : parts) release_instance(part);
}

}  // namespace cimple
