#include "zarn/cimxml/subscriptions/IndicationQuery.h"

#include <utility>

#include "QueryCondition.h"
#include "QueryLexer.h"
#include "QueryParser.h"
#include "zarn/cimxml/common/CimName.h"

namespace ZARN {
namespace CimXml {

Host::CimStatus IndicationQuery::parse(const std::string& language, const std::string& text, IndicationQuery* query) {
  std::string canonical;
  if (sameName(language, "WQL")) {
    canonical = "WQL";
  } else if (sameName(language, "DMTF:CQL") || sameName(language, "CIM:CQL")) {
    canonical = "DMTF:CQL";
  } else {
    QueryToken shown;
    shown.kind = QueryToken::Name;
    shown.text = language;
    return Host::CimStatus(CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED,
                           "The query language " + describeToken(shown) +
                               " is not supported; indication filters take WQL or DMTF:CQL");
  }
  ParsedQuery parsed;
  Host::CimStatus status = parseQuery(text, &parsed);
  if (!status.ok()) return status;
  query->m_language = std::move(canonical);
  query->m_fromClass = std::move(parsed.fromClass);
  query->m_where = std::shared_ptr<const QueryCondition>(std::move(parsed.where));
  return Host::CimStatus();
}

bool IndicationQuery::matches(const Host::CimInstance& indication, const IsA& isa) const {
  if (m_fromClass.empty() || !isa(indication.className(), m_fromClass)) return false;
  return !m_where || m_where->evaluate(indication, isa) == Truth::True;
}

}  // namespace CimXml
}  // namespace ZARN
