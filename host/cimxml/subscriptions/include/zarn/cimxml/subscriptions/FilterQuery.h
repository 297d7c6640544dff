// A filter's query, read once when the filter is created or loaded: which
// indication class it selects (its FROM class) and whether an indication
// passes its conditions.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_FILTERQUERY_H
#define ZARN_CIMXML_SUBSCRIPTIONS_FILTERQUERY_H

#include <functional>
#include <memory>
#include <string>

#include "zarn/host/CimInstance.h"

namespace ZARN {
namespace CimXml {

class FilterQuery {
 public:
  virtual ~FilterQuery() = default;
  // The class after FROM, as the query spells it.
  virtual const std::string& fromClass() const = 0;
  // Whether the indication passes the WHERE clause (always, without one).
  // The class is checked by the caller, against the class repository.
  virtual bool matches(const Host::CimInstance& indication) const = 0;
};

struct CompiledQuery {
  // CIM_OK, or the CIM status a CreateInstance of the filter answers
  // (CIM_ERR_INVALID_QUERY, CIM_ERR_NOT_SUPPORTED,
  // CIM_ERR_QUERY_LANGUAGE_NOT_SUPPORTED).
  int code = 0;
  std::string description;
  std::shared_ptr<const FilterQuery> query;
};

// Reads a query in a language ("WQL", "DMTF:CQL"); a query it cannot
// evaluate faithfully is refused, never half understood.
using QueryCompiler = std::function<CompiledQuery(const std::string& query, const std::string& language)>;

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_FILTERQUERY_H
