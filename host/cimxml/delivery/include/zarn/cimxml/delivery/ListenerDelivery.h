// Delivers indications to CIM-XML listeners: one ordered queue per
// destination, each with a thread of its own that exports what is queued,
// oldest first, so that a listener that is down, slow or hanging holds up
// nothing but its own queue. deliver() only queues.
//
// A queue holds at most `queueLimit` indications waiting to be sent; when
// one more comes, the oldest waiting is dropped. The drops of a queue are
// counted and logged, at most once per `dropReportPeriod`.
//
// A failed export is tried again `attempts` times, `interval` apart (the
// DeliveryRetry given with the indication). When the listener did not
// answer at all on any of those tries, the indication is dropped (and
// logged) and the listener counts as unreachable: from then on, the
// indications behind it wait in the queue instead of spending their tries,
// the first of them tried again every interval until the listener answers.
// So a listener that comes back after a while gets what was queued
// meanwhile, in order, up to the limit, and one unreachable spell costs one
// indication beside those the limit drops. An indication the listener
// answers with an error is dropped after its tries, unreachable or not, so
// that one the listener can never take does not block the rest.
#ifndef ZARN_CIMXML_DELIVERY_LISTENERDELIVERY_H
#define ZARN_CIMXML_DELIVERY_LISTENERDELIVERY_H

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "zarn/cimxml/common/HostLog.h"
#include "zarn/cimxml/delivery/ExportClient.h"
#include "zarn/cimxml/delivery/IndicationDelivery.h"

namespace ZARN {
namespace CimXml {

struct ListenerDeliveryOptions {
  // Indications waiting per destination (the setting
  // indication_queue_limit); at least 1.
  std::size_t queueLimit = 1000;
  ExportClientOptions client;
  // A retry interval shorter than this is taken as this, so that a
  // subscription asking for none does not spin against a dead listener.
  std::chrono::milliseconds shortestRetryInterval{std::chrono::seconds(1)};
  // How often at most a queue's drops are logged, as `clock` counts.
  std::chrono::milliseconds dropReportPeriod{std::chrono::minutes(1)};
  // The time for drop reports; null: the steady clock.
  std::function<std::chrono::steady_clock::time_point()> clock;
};

class ListenerDelivery : public IndicationDelivery {
 public:
  // `log` must outlive the delivery.
  explicit ListenerDelivery(HostLog& log, ListenerDeliveryOptions options = ListenerDeliveryOptions());
  // Ends every queue's thread, cutting exports in progress; what is still
  // queued is dropped (and its count logged).
  ~ListenerDelivery() override;
  ListenerDelivery(const ListenerDelivery&) = delete;
  ListenerDelivery& operator=(const ListenerDelivery&) = delete;

  void deliver(const ListenerDestination& destination, const DeliveryRetry& retry,
               const Host::CimInstance& indication) override;
  // Ends the destination's thread too; an export in progress is cut.
  void forget(const std::string& destinationKey) override;

 private:
  class Queue;

  HostLog& m_log;
  ListenerDeliveryOptions m_options;
  std::mutex m_mutex;
  std::map<std::string, std::shared_ptr<Queue>> m_queues;
  bool m_closing = false;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_DELIVERY_LISTENERDELIVERY_H
