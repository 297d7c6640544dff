// A client of the built module, as the fault tests drive it: the in-house
// broker with libZARN_Internal_Module.so loaded and its three providers
// registered, and the requests the tests send, each answering plainly.
#ifndef ZARN_TESTS_FAULT_JOBCLIENT_H
#define ZARN_TESTS_FAULT_JOBCLIENT_H

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "zarn/host/Broker.h"

namespace fault_test {

class JobClient {
 public:
  // Loads the module (once per process: it stays mapped) and registers the
  // providers; check ready().
  JobClient();
  bool ready() const { return m_ready; }

  // Create of a job that invokes `method` on `objectPath` at `secondsOfDay`
  // (local time of day) for `runs` runs; the InstanceID, or the empty text
  // when refused.
  std::string create(const std::string& objectPath, uint32_t runs, uint32_t secondsOfDay,
                     const std::string& method = "Run");
  // Create of a job that falls due within seconds (`runs` runs from then).
  // Its time of day is taken a few seconds ahead of the clock; a Create that
  // takes longer than that (a loaded machine, a large store) finds the time
  // passed today, and the job is due tomorrow. Such a job is deleted and made
  // again with twice the lead, `beforeDelete` (if given) hearing of it first.
  // The InstanceID of the job that is due soon, or the empty text when a
  // Create or Delete was refused or even a lead of minutes slipped.
  std::string createDueSoon(const std::string& objectPath, uint32_t runs,
                            const std::function<void(const std::string&)>& beforeDelete = {});
  // Delete; true when it answered 0.
  bool remove(const std::string& instanceId);
  // The return value of the last create or remove; -1 when there was none.
  // Threads that share a client share it too.
  int64_t lastReturn() const { return m_lastReturn.load(); }
  // The InstanceIDs of an enumeration, in its order; `answered` false when
  // the enumeration failed.
  std::vector<std::string> ids(bool* answered = nullptr);
  // What an enumeration shows of each job.
  struct Job {
    std::string id;
    bool hasStart = false;
    int64_t start = 0;  // ScheduledStartTime, microseconds since the epoch
    int state = 0;      // JobState
  };
  std::vector<Job> jobs();
  bool startService();
  bool stopService();
  // CreateSessionToken for `user`; the token, or the empty text.
  std::string createToken(const std::string& user);
  bool deleteToken(const std::string& user, const std::string& token);

  ZARN::Host::Broker& broker() { return m_broker; }

 private:
  ZARN::Host::Broker m_broker;
  bool m_ready = true;
  std::atomic<int64_t> m_lastReturn{-1};
};

// The local time of day `ahead` seconds from now, in seconds after midnight
// (wrapping past midnight).
uint32_t secondsOfDayAhead(long ahead);

}  // namespace fault_test

#endif
