// Who may schedule, see and delete jobs.
//
// A job runs with its owner's own rights (each run logs in as the owner with
// a session of its own), so by default every authenticated user may schedule
// jobs, as cron lets everyone when no allow list exists; the setting
// "job_users" can restrict that to the users and groups it names.
// Administrators ("job_admins") see and delete every job; anyone else sees
// and deletes only the jobs they own. Both settings live in the stack's
// settings file etc/zarn/zarn.xml and hold user names separated by blanks,
// "@name" standing for the members of the Unix group "name" and "*" for
// every user. They are read at every check, so an operator's change takes
// effect at once.
//
// Where the broker names no calling user nobody can be told apart: every
// client may then do everything, as if it were an administrator.
#ifndef ZARN_CORE_SERVER_JOBRIGHTS_H
#define ZARN_CORE_SERVER_JOBRIGHTS_H

#include <string>
#include <vector>

#include <zarn/PrincipalList.h>

namespace cimple {

// The list form of "job_users" and "job_admins"; the stack shares it.
using Principal_List = ZARN::PrincipalList;

class Job_Rights {
 public:
  // The rights the settings file gives now. Defaults: "job_users" is "*"
  // (every authenticated user); "job_admins" is "root".
  static Job_Rights current();
  Job_Rights(const std::string& users, const std::string& admins);

  bool isAdmin(const std::string& user) const;
  bool mayCreate(const std::string& user) const;
  // For a job owned by `owner` (empty: a job stored before owners were kept,
  // which only administrators reach).
  bool mayTouch(const std::string& user, const std::string& owner) const;

 private:
  Principal_List m_users;
  Principal_List m_admins;
};

// Logs, once per process, that requests come without a calling user, so
// that rights cannot be told apart.
void warnNoCallingUser();

}  // namespace cimple

#endif
