#include "zarn/PrincipalList.h"

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace ZARN {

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

PrincipalList::PrincipalList(const std::string& text) {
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

bool PrincipalList::contains(const std::string& user) const {
  if (user.empty()) return false;
  for (const std::string& entry : m_entries) {
    if (entry == user || entry == "*") return true;
    if (entry.size() > 1 && entry[0] == '@' && in_group(user, entry.substr(1))) return true;
  }
  return false;
}

}  // namespace ZARN
