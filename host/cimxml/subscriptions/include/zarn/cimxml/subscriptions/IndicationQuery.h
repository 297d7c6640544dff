// An indication filter's query, parsed once when the filter is created and
// then asked of every indication the filter may see.
//
// Languages "WQL" and "DMTF:CQL" (also "CIM:CQL", the name older clients
// use), compared without regard to case. One form is understood in both:
//
//   SELECT * FROM <indication class> [WHERE <condition>]
//
// where a condition is
//   <Embedded> ISA <class>            SourceInstance ISA ZARN_ScheduledJob
//   <Embedded>.<Property> <op> <lit>  SourceInstance.Owner = 'alice'
//   <Property> <op> <lit>             IndicationIdentifier <> 'x' (of the indication)
//   [<Embedded>.]<Property> IS [NOT] NULL
// <Embedded> being a property of the indication that holds an instance
// (SourceInstance, PreviousInstance), <op> one of = <> !=, <lit> a string
// in ' or " (the quote written twice inside), a decimal integer or
// TRUE/FALSE (either side of <op>); conditions combine with NOT, AND, OR
// and parentheses. Keywords, class and property names compare without
// regard to case; string values compare exactly.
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
  //   CMPI_RC_ERR_QUERY_LANGUAGE_NOT_SUPPORTED (14)  another language
  //   CMPI_RC_ERR_INVALID_QUERY (15)                 not a query (syntax)
  //   CMPI_RC_ERR_NOT_SUPPORTED (7)                  a query, but beyond the form above
  // (the CIM status codes of the same numbers), with a message of printable
  // ASCII for the client that says what and where. Whether the FROM class
  // exists, or is an indication class, is the caller's to check. Never
  // throws.
  static Host::CimStatus parse(const std::string& language, const std::string& text, IndicationQuery* query);

  // An empty query, which matches nothing; parse() fills one in.
  IndicationQuery() = default;

  // "WQL" or "DMTF:CQL" ("CIM:CQL" counts as "DMTF:CQL").
  const std::string& language() const { return m_language; }
  // The class after FROM, as written.
  const std::string& fromClass() const { return m_fromClass; }

  // Whether `indication` passes the filter: its class is-a the FROM class
  // and the WHERE condition (if any) is true. As in SQL, a comparison (or
  // ISA) with a property that is missing or null, or whose value is of
  // another kind than the literal (a string against an integer), is
  // unknown: neither = nor <> holds, nor NOT of it. Integers compare by
  // value whatever their CIM type. Never throws (unless `isa` does); may
  // be called from several threads at once.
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
