#include "JobRights.h"

#include <atomic>
#include <vector>

#include <zarn/Config.h>
#include <zarn/InstallRoot.h>
#include <zarn/Logging.h>

namespace cimple {

Job_Rights::Job_Rights(const std::string& users, const std::string& admins) : m_users(users), m_admins(admins) {}

Job_Rights Job_Rights::current() {
  ZARN::Config config;
  config.addFile(ZARN::installPath("etc/zarn/zarn.xml"), true);
  std::string users, admins;
  // Every run calls as the job's owner, with no more rights than the owner
  // has: anyone may schedule unless the operator says otherwise.
  if (!config.get("job_users", users)) users = "*";
  if (!config.get("job_admins", admins)) admins = "root";
  return Job_Rights(users, admins);
}

bool Job_Rights::isAdmin(const std::string& user) const { return m_admins.contains(user); }

bool Job_Rights::mayCreate(const std::string& user) const { return isAdmin(user) || m_users.contains(user); }

bool Job_Rights::mayTouch(const std::string& user, const std::string& owner) const {
  // Without the test for an empty owner, an empty user would match an ownerless job.
  return isAdmin(user) || (!owner.empty() && owner == user);
}

void warnNoCallingUser() {
  static std::atomic<bool> warned{false};
  // exchange lets exactly one thread see false, even when several arrive together.
  if (warned.exchange(true)) return;
  ZARN_LOG(ZARN::ZARN_LOG_WARN, "Requests come without a calling user (the broker authenticates nobody): every "
                                "client may see, create and delete every scheduled job");
}

}  // namespace cimple
