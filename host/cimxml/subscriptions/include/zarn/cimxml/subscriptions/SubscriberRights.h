// Who sees which subscriptions and which job events. The administrators are
// the job module's ("job_admins" of the stack's settings, by default
// "root"): they see and delete every subscription, and their subscriptions
// carry the events of every job. Anyone else sees only their own
// subscriptions, and they carry only the events of the jobs that user owns,
// as the job enumeration shows them.
//
// Where requests come without a user (authentication off) nobody can be
// told apart: such a caller is treated as an administrator, as the module
// treats it.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_SUBSCRIBERRIGHTS_H
#define ZARN_CIMXML_SUBSCRIPTIONS_SUBSCRIBERRIGHTS_H

#include <functional>
#include <string>

namespace ZARN {
namespace CimXml {

class SubscriberRights {
 public:
  // `administrators` gives the list as the settings spell it now; it is
  // asked at every check that needs it, so an operator's change counts at
  // once, and must be safe to call from several threads.
  explicit SubscriberRights(std::function<std::string()> administrators);

  bool isAdmin(const std::string& user) const;
  // Whether `user` may see what `owner` owns (a subscription, or a job).
  // An empty owner (a job stored before owners were kept, a subscription
  // made without authentication) is for administrators only.
  bool maySee(const std::string& user, const std::string& owner) const;

 private:
  std::function<std::string()> m_administrators;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_SUBSCRIBERRIGHTS_H
