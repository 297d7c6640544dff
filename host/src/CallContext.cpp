/*
 * Keeps a list of named values for a call, in the order the names first arrived. Both setters go
 * through slot(), which finds or appends the entry, so setting a name again replaces its value but
 * keeps its first spelling and position.
 */
#include "zarn/host/CallContext.h"

#include "Names.h"
#include "zcmpi/types.h"

namespace ZARN {
namespace Host {

CallContext CallContext::forUser(const std::string& principal) {
  CallContext ctx;
  ctx.set(CMPIPrincipal, CimValue::string(principal));
  return ctx;
}

CallContext CallContext::unauthenticated() {
  CallContext ctx;
  // The entry still exists, so find() returns a null string with nullChars set rather than
  // nullptr.
  ctx.setNullChars(CMPIPrincipal);
  return ctx;
}

CallContext& CallContext::set(const std::string& name, const CimValue& value) {
  Entry& e = slot(name);
  e.value = value;
  e.nullChars = false;
  return *this;
}

CallContext& CallContext::setNullChars(const std::string& name) {
  Entry& e = slot(name);
  e.value = CimValue::null(CMPI_string);
  e.nullChars = true;
  return *this;
}

const CallContext::Entry* CallContext::find(const std::string& name) const {
  for (const Entry& e : m_entries) {
    if (sameName(e.name, name)) return &e;
  }
  return nullptr;
}

CallContext::Entry& CallContext::slot(const std::string& name) {
  for (Entry& e : m_entries) {
    if (sameName(e.name, name)) return e;
  }
  m_entries.push_back(Entry{name, CimValue(), false});
  return m_entries.back();
}

}  // namespace Host
}  // namespace ZARN
