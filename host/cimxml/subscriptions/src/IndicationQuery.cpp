#include "zarn/cimxml/subscriptions/IndicationQuery.h"

namespace ZARN {
namespace CimXml {

class QueryCondition {};

Host::CimStatus IndicationQuery::parse(const std::string& language, const std::string& text, IndicationQuery* query) {
  (void)language;
  (void)text;
  (void)query;
  return Host::CimStatus(CMPI_RC_ERR_NOT_SUPPORTED, "indication queries are not supported yet");
}

bool IndicationQuery::matches(const Host::CimInstance& indication, const IsA& isa) const {
  (void)indication;
  (void)isa;
  return false;
}

}  // namespace CimXml
}  // namespace ZARN
