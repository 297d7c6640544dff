// The SELECT statement of a filter's query, read by recursive descent into
// its FROM class and its WHERE condition. WQL and CQL share what filters
// support, so one grammar serves both.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_QUERYPARSER_H
#define ZARN_CIMXML_SUBSCRIPTIONS_QUERYPARSER_H

#include <string>

#include "QueryCondition.h"
#include "zarn/host/CimStatus.h"

namespace ZARN {
namespace CimXml {

struct ParsedQuery {
  std::string fromClass;
  // Null without WHERE.
  QueryCondition::Ptr where;
};

// CMPI_RC_ERR_INVALID_QUERY for what is not a query, CMPI_RC_ERR_NOT_SUPPORTED
// for a query beyond the supported form; *parsed is set only on success.
Host::CimStatus parseQuery(const std::string& text, ParsedQuery* parsed);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_QUERYPARSER_H
