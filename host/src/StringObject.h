// CMPIString of the broker side.
#ifndef ZARN_HOST_STRINGOBJECT_H
#define ZARN_HOST_STRINGOBJECT_H

#include <string>

#include "Arena.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

class StringObject : public ObjectBase {
 public:
  static CMPIString* make(std::string text, Ownership how);
  // A string whose character pointer is null: sfcb's principal when
  // authentication is off.
  static CMPIString* makeNullChars(Ownership how);
  // The object behind s, or null when s is not a string of this broker.
  static const StringObject* from(const CMPIString* s);

  const std::string& text() const { return m_text; }
  bool hasChars() const { return !m_nullChars; }

 private:
  StringObject();
  friend struct StringFunctions;

  CMPIString m_cmpi;
  std::string m_text;
  bool m_nullChars = false;
};

// Text of a CMPIString of this broker, or of a null one: empty.
std::string textOf(const CMPIString* s);

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_STRINGOBJECT_H
