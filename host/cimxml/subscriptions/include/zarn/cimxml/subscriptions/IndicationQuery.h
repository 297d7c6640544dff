// An indication filter's query, parsed once when the filter is created and
// then asked of every indication the filter may see.
//
// Languages "WQL" and "DMTF:CQL" (also "CIM:CQL", the name older clients
// use), compared without regard to case. One form is understood in both:
//
//   SELECT * FROM <indication class> [WHERE <condition>]
//
// where a condition is `SourceInstance ISA <class>`,
// `SourceInstance.<Property> <op> <literal>` or `<Property> <op> <literal>`
// (a property of the indication itself), <op> one of = <> !=, a literal a
// 'string' (with '' for a quote), an integer or TRUE/FALSE, combined with
// NOT, AND, OR and parentheses. Keywords, class and property names compare
// without regard to case; string values compare exactly.
//
// Everything else is refused rather than accepted and ignored, so a filter
// never delivers more (or less) than its query says.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_INDICATIONQUERY_H
#define ZARN_CIMXML_SUBSCRIPTIONS_INDICATIONQUERY_H

#include <functional>
#include <memory>
#include <string>

#include "zarn/host/CimInstance.h"
#include "zarn/host/CimStatus.h"

namespace ZARN {
namespace CimXml {

class QueryCondition;

class IndicationQuery {
 public:
  // Whether class `className` is `baseName` or derives from it (a class is
  // itself). The caller answers from its class repository.
  using IsA = std::function<bool(const std::string& className, const std::string& baseName)>;

  // Parses `text` in `language` into *query. On failure *query is left as
  // it was and the status says why:
  //   CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED  another language
  //   CMPI_RC_ERR_INVALID_QUERY                 not a query (syntax)
  //   CMPI_RC_ERR_NOT_SUPPORTED                 a query, but beyond the form above
  // Never throws.
  static Host::CimStatus parse(const std::string& language, const std::string& text, IndicationQuery* query);

  // An empty query, which matches nothing; parse() fills one in.
  IndicationQuery() = default;

  // "WQL" or "DMTF:CQL" ("CIM:CQL" counts as "DMTF:CQL").
  const std::string& language() const { return m_language; }
  // The class after FROM, as written.
  const std::string& fromClass() const { return m_fromClass; }

  // Whether `indication` passes the filter: its class is-a the FROM class
  // and the WHERE condition (if any) holds. A comparison with a property
  // that is missing or null is false whichever the operator (as in SQL), so
  // `NOT` of it is true. Never throws (unless `isa` does).
  bool matches(const Host::CimInstance& indication, const IsA& isa) const;

 private:
  std::string m_language;
  std::string m_fromClass;
  // Null when the query has no WHERE. Shared: a query is immutable once
  // parsed, and copies are cheap.
  std::shared_ptr<const QueryCondition> m_where;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_INDICATIONQUERY_H
