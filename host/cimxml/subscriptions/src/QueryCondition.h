// A filter's WHERE condition as a tree, and its value for one indication.
//
// Conditions have three values, as in SQL: a comparison with a property
// that is missing or null, or whose value is of another kind than the
// literal, is unknown, and so is its NOT. An indication matches only when
// the whole condition is true.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_QUERYCONDITION_H
#define ZARN_CIMXML_SUBSCRIPTIONS_QUERYCONDITION_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "zarn/cimxml/subscriptions/IndicationQuery.h"
#include "zarn/host/CimInstance.h"

namespace ZARN {
namespace CimXml {

enum class Truth { False, True, Unknown };

// A property of the indication (embedded empty), or of the instance that
// the indication's property `embedded` holds (SourceInstance.Owner).
struct QueryProperty {
  std::string embedded;
  std::string name;
};

struct QueryLiteral {
  enum Kind { String, Integer, Boolean };
  Kind kind = String;
  std::string text;
  // An integer as its sign and magnitude, so that every value of every CIM
  // integer type fits.
  bool negative = false;
  std::uint64_t magnitude = 0;
  bool boolean = false;
};

class QueryCondition {
 public:
  using Ptr = std::unique_ptr<const QueryCondition>;

  // All of `terms` hold (And) or one of them does (Or).
  static Ptr allOf(std::vector<Ptr> terms);
  static Ptr anyOf(std::vector<Ptr> terms);
  static Ptr negation(Ptr term);
  // The instance that the indication's property `embedded` holds is of
  // class `className` or a subclass.
  static Ptr isA(std::string embedded, std::string className);
  // `equal` false for <>.
  static Ptr comparison(QueryProperty property, bool equal, QueryLiteral literal);
  // IS NULL, or IS NOT NULL when `negated`.
  static Ptr isNull(QueryProperty property, bool negated);

  Truth evaluate(const Host::CimInstance& indication, const IndicationQuery::IsA& isa) const;

 private:
  enum Kind { And, Or, Not, IsA, Compare, IsNull };

  explicit QueryCondition(Kind kind) : m_kind(kind) {}

  Kind m_kind;
  std::vector<Ptr> m_terms;
  QueryProperty m_property;
  std::string m_className;
  bool m_equal = true;
  QueryLiteral m_literal;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_QUERYCONDITION_H
