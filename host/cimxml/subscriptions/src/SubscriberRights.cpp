#include "zarn/cimxml/subscriptions/SubscriberRights.h"

#include "zarn/PrincipalList.h"

namespace ZARN {
namespace CimXml {

SubscriberRights::SubscriberRights(std::function<std::string()> administrators)
    : m_administrators(std::move(administrators)) {}

bool SubscriberRights::isAdmin(const std::string& user) const {
  if (user.empty()) return true;
  return PrincipalList(m_administrators ? m_administrators() : std::string("root")).contains(user);
}

bool SubscriberRights::maySee(const std::string& user, const std::string& owner) const {
  // The owner first: the common case needs no look-up of groups.
  if (!owner.empty() && owner == user) return true;
  return isAdmin(user);
}

}  // namespace CimXml
}  // namespace ZARN
