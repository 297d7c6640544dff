#include "JobRights.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <atomic>
#include <vector>

#include <zarn/Config.h>
#include <zarn/InstallRoot.h>
#include <zarn/Logging.h>

namespace cimple {

namespace {

// getpwnam_r and getgrnam_r want a buffer of their own size; group entries
// with many members need more.
template <class Entry, class Lookup>
bool look_up(const std::string& name, Entry& entry, std::vector<char>& buffer, Lookup lookup) {
  long hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  buffer.resize(hint > 0 ? static_cast<size_t>(hint) : 4096);
  for (;;) {
    Entry* found = nullptr;
    const int rc = lookup(name.c_str(), &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 24)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return rc == 0 && found != nullptr;
  }
}

bool in_group(const std::string& user, const std::string& group) {
  struct group entry {};
  std::vector<char> groupBuffer;
  if (!look_up(group, entry, groupBuffer, getgrnam_r)) return false;
  for (char** member = entry.gr_mem; member != nullptr && *member != nullptr; ++member)
    if (user == *member) return true;
  struct passwd account {};
  std::vector<char> userBuffer;
  return look_up(user, account, userBuffer, getpwnam_r) && account.pw_gid == entry.gr_gid;
}

}  // namespace

Principal_List::Principal_List(const std::string& text) {
  size_t at = 0;
  while (at < text.size()) {
    const size_t begin = text.find_first_not_of(" \t\r\n", at);
    if (begin == std::string::npos) break;
    size_t end = text.find_first_of(" \t\r\n", begin);
    if (end == std::string::npos) end = text.size();
    m_entries.push_back(text.substr(begin, end - begin));
    at = end;
  }
}

bool Principal_List::contains(const std::string& user) const {
  if (user.empty()) return false;
  for (const std::string& entry : m_entries) {
    if (entry == user || entry == "*") return true;
    if (entry.size() > 1 && entry[0] == '@' && in_group(user, entry.substr(1))) return true;
  }
  return false;
}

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
  return isAdmin(user) || (!owner.empty() && owner == user);
}

void warnNoCallingUser() {
  static std::atomic<bool> warned{false};
  if (warned.exchange(true)) return;
  ZARN_LOG(ZARN::ZARN_LOG_WARN, "Requests come without a calling user (the broker authenticates nobody): every "
                                "client may see, create and delete every scheduled job");
}

}  // namespace cimple
