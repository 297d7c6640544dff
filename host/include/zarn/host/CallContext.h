// The caller's side of a request context: the entries the broker puts into
// the CMPIContext it hands the provider. The broker adds
// "CMPIInvocationFlags" (uint32 0) and "CMPIInitNameSpace" (the request's
// namespace) unless they are set here.
#ifndef ZARN_HOST_CALLCONTEXT_H
#define ZARN_HOST_CALLCONTEXT_H

#include <string>
#include <vector>

#include "zarn/host/CimValue.h"

namespace ZARN {
namespace Host {

class CallContext {
 public:
  struct Entry {
    std::string name;
    CimValue value;
    // A string entry whose character pointer is null (value is ignored).
    bool nullChars = false;
  };

  // No entries at all: no "CMPIPrincipal".
  CallContext() = default;

  // "CMPIPrincipal" holding the user's name.
  static CallContext forUser(const std::string& principal);
  // "CMPIPrincipal" present as a string without characters (a null C
  // string), as sfcb gives it when authentication is off.
  static CallContext unauthenticated();

  // Sets or replaces an entry (names compare without regard to case).
  CallContext& set(const std::string& name, const CimValue& value);
  CallContext& setNullChars(const std::string& name);

  const std::vector<Entry>& entries() const { return m_entries; }
  const Entry* find(const std::string& name) const;

 private:
  Entry& slot(const std::string& name);

  std::vector<Entry> m_entries;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_CALLCONTEXT_H
