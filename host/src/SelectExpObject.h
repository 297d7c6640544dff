// CMPISelectExp of the broker side: the query of a subscription's filter as
// an indication provider is shown it. The broker evaluates filters itself,
// so the expression only carries its text; evaluate and the normal forms
// answer CMPI_RC_ERR_NOT_SUPPORTED.
#ifndef ZARN_HOST_SELECTEXPOBJECT_H
#define ZARN_HOST_SELECTEXPOBJECT_H

#include <string>

#include "Arena.h"
#include "zcmpi/objects.h"

namespace ZARN {
namespace Host {

class SelectExpObject : public ObjectBase {
 public:
  static CMPISelectExp* make(std::string query, std::string language, Ownership how);
  static const SelectExpObject* from(const CMPISelectExp* se);

  const std::string& query() const { return m_query; }
  const std::string& language() const { return m_language; }

 private:
  SelectExpObject();
  friend struct SelectExpFunctions;

  CMPISelectExp m_cmpi;
  std::string m_query;
  std::string m_language;
};

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_SELECTEXPOBJECT_H
