// A list of users and groups as the stack's settings spell it: user names
// separated by blanks, "@name" standing for the members of the Unix group
// "name" and "*" for every user.
#ifndef ZARN_PRINCIPALLIST_H
#define ZARN_PRINCIPALLIST_H

#include <string>
#include <vector>

namespace ZARN {

class PrincipalList {
 public:
  explicit PrincipalList(const std::string& text);
  // Whether `user` is named, or is a member (primary or supplementary) of a
  // group named with "@", or the list holds "*" (any user but the empty one).
  bool contains(const std::string& user) const;
  const std::vector<std::string>& entries() const { return m_entries; }

 private:
  std::vector<std::string> m_entries;
};

}  // namespace ZARN

#endif
