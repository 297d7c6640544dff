// The adapter's side of a provider's indications: the filters the broker
// made active, and the thread that hands the provider's indications to the
// broker (CBDeliverIndication) in order, attached to the broker as a thread
// the module started itself.
#ifndef CIMPLE_SRC_INDICATION_SENDER_H
#define CIMPLE_SRC_INDICATION_SENDER_H

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "cimple/Indication_Handler.h"
#include "zcmpi/types.h"

namespace cimple {

class Indication_Sender : public Indication_Handler {
 public:
  // At most this many indications wait for the broker; beyond, the oldest go.
  static constexpr size_t QUEUE_LIMIT = 1000;

  Indication_Sender(const CMPIBroker* broker, const Meta_Repository* repository);
  // Stops the thread (see stop()).
  ~Indication_Sender() override;

  // A filter on `class_name` (a class of the module's repository, or any
  // other name, which then counts for every class) in `name_space`.
  void add_filter(const std::string& query, const std::string& class_name,
                  const std::string& name_space);
  // Takes away one filter with that query and class; an empty class name
  // (sfcb gives none) matches any. False when there was none.
  bool remove_filter(const std::string& query, const std::string& class_name);

  // Starts the thread with a context prepared from `ctx` for it; false when
  // the broker gives none or no thread starts. Then deliver() takes
  // indications.
  bool start(const CMPIContext* ctx);
  // Takes no more indications and joins the thread. With `send_queued` it
  // first sends what is queued (indications are disabled: what happened
  // while a filter was active still goes out); without, it drops all but
  // the one being sent (the provider goes).
  void stop(bool send_queued = false);

  bool wanted(const Meta_Class* indication_class) const override;
  bool deliver(Instance* indication, const Embedded* embedded, size_t count) override;

  // Indications dropped because the queue was full, since the start.
  size_t dropped() const;

 private:
  struct Filter {
    std::string query;
    std::string class_name;
    const Meta_Class* meta_class;  // null: a class the module does not know
    std::string name_space;
  };
  struct Item {
    Instance* indication = nullptr;
    std::vector<std::pair<std::string, Instance*>> embedded;
  };

  static void free_item(Item& item);
  void run(CMPIContext* ctx);
  void send(const CMPIContext* ctx, const Item& item, const std::string& name_space);
  std::string name_space() const;

  const CMPIBroker* m_broker;
  const Meta_Repository* m_repository;

  mutable std::mutex m_filter_mutex;
  std::vector<Filter> m_filters;

  mutable std::mutex m_queue_mutex;
  std::condition_variable m_queue_changed;
  std::deque<Item> m_queue;
  bool m_running = false;
  bool m_stopping = false;
  bool m_send_queued = false;  // m_queue_mutex
  size_t m_dropped = 0;
  std::thread m_thread;
};

}  // namespace cimple

#endif  // CIMPLE_SRC_INDICATION_SENDER_H
