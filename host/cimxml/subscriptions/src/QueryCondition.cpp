#include "QueryCondition.h"

#include <utility>

#include "zcmpi/types.h"

namespace ZARN {
namespace CimXml {

namespace {

Truth truthOf(bool b) { return b ? Truth::True : Truth::False; }

// The property's value, or null when it (or the instance it is read from)
// is missing or null.
const Host::CimValue* lookUp(const Host::CimInstance& indication, const QueryProperty& property) {
  const Host::CimInstance* owner = &indication;
  if (!property.embedded.empty()) {
    const Host::CimValue* embedded = indication.get(property.embedded);
    if (embedded == nullptr || embedded->isNull() || embedded->type() != CMPI_instance) return nullptr;
    owner = &embedded->asInstance();
  }
  const Host::CimValue* value = owner->get(property.name);
  if (value == nullptr || value->isNull()) return nullptr;
  return value;
}

bool isUnsignedType(CMPIType type) {
  return type == CMPI_uint8 || type == CMPI_uint16 || type == CMPI_uint32 || type == CMPI_uint64;
}

bool isSignedType(CMPIType type) {
  return type == CMPI_sint8 || type == CMPI_sint16 || type == CMPI_sint32 || type == CMPI_sint64;
}

bool sameInteger(std::int64_t value, const QueryLiteral& literal) {
  if (value >= 0) {
    return (!literal.negative || literal.magnitude == 0) && literal.magnitude == static_cast<std::uint64_t>(value);
  }
  // The magnitude of a negative value without overflowing at INT64_MIN.
  const std::uint64_t magnitude = static_cast<std::uint64_t>(-(value + 1)) + 1;
  return literal.negative && literal.magnitude == magnitude;
}

// Unknown when the value's kind does not match the literal's: a string
// property is not equal to an integer, nor different from it.
Truth equals(const Host::CimValue& value, const QueryLiteral& literal) {
  const CMPIType type = value.type();
  switch (literal.kind) {
    case QueryLiteral::String:
      if (type == CMPI_string) return truthOf(value.asString() == literal.text);
      return Truth::Unknown;
    case QueryLiteral::Boolean:
      if (type == CMPI_boolean) return truthOf(value.asBool() == literal.boolean);
      return Truth::Unknown;
    case QueryLiteral::Integer:
      if (isUnsignedType(type)) {
        return truthOf((!literal.negative || literal.magnitude == 0) && value.asUnsigned() == literal.magnitude);
      }
      if (isSignedType(type)) return truthOf(sameInteger(value.asSigned(), literal));
      if (type == CMPI_real32 || type == CMPI_real64) {
        const double number = static_cast<double>(literal.magnitude);
        return truthOf(value.asReal() == (literal.negative ? -number : number));
      }
      return Truth::Unknown;
  }
  return Truth::Unknown;
}

}  // namespace

QueryCondition::Ptr QueryCondition::allOf(std::vector<Ptr> terms) {
  std::unique_ptr<QueryCondition> c(new QueryCondition(And));
  c->m_terms = std::move(terms);
  return Ptr(std::move(c));
}

QueryCondition::Ptr QueryCondition::anyOf(std::vector<Ptr> terms) {
  std::unique_ptr<QueryCondition> c(new QueryCondition(Or));
  c->m_terms = std::move(terms);
  return Ptr(std::move(c));
}

QueryCondition::Ptr QueryCondition::negation(Ptr term) {
  std::unique_ptr<QueryCondition> c(new QueryCondition(Not));
  c->m_terms.push_back(std::move(term));
  return Ptr(std::move(c));
}

QueryCondition::Ptr QueryCondition::isA(std::string embedded, std::string className) {
  std::unique_ptr<QueryCondition> c(new QueryCondition(IsA));
  c->m_property.name = std::move(embedded);
  c->m_className = std::move(className);
  return Ptr(std::move(c));
}

QueryCondition::Ptr QueryCondition::comparison(QueryProperty property, bool equal, QueryLiteral literal) {
  std::unique_ptr<QueryCondition> c(new QueryCondition(Compare));
  c->m_property = std::move(property);
  c->m_equal = equal;
  c->m_literal = std::move(literal);
  return Ptr(std::move(c));
}

QueryCondition::Ptr QueryCondition::isNull(QueryProperty property, bool negated) {
  std::unique_ptr<QueryCondition> c(new QueryCondition(IsNull));
  c->m_property = std::move(property);
  c->m_equal = !negated;
  return Ptr(std::move(c));
}

Truth QueryCondition::evaluate(const Host::CimInstance& indication, const IndicationQuery::IsA& isa) const {
  switch (m_kind) {
    case And: {
      Truth result = Truth::True;
      for (const Ptr& term : m_terms) {
        const Truth t = term->evaluate(indication, isa);
        if (t == Truth::False) return Truth::False;
        if (t == Truth::Unknown) result = Truth::Unknown;
      }
      return result;
    }
    case Or: {
      Truth result = Truth::False;
      for (const Ptr& term : m_terms) {
        const Truth t = term->evaluate(indication, isa);
        if (t == Truth::True) return Truth::True;
        if (t == Truth::Unknown) result = Truth::Unknown;
      }
      return result;
    }
    case Not: {
      const Truth t = m_terms.front()->evaluate(indication, isa);
      if (t == Truth::Unknown) return Truth::Unknown;
      return truthOf(t == Truth::False);
    }
    case IsA: {
      const Host::CimValue* embedded = indication.get(m_property.name);
      if (embedded == nullptr || embedded->isNull() || embedded->type() != CMPI_instance) return Truth::Unknown;
      return truthOf(isa(embedded->asInstance().className(), m_className));
    }
    case Compare: {
      const Host::CimValue* value = lookUp(indication, m_property);
      if (value == nullptr) return Truth::Unknown;
      const Truth t = equals(*value, m_literal);
      if (t == Truth::Unknown || m_equal) return t;
      return truthOf(t == Truth::False);
    }
    case IsNull:
      return truthOf((lookUp(indication, m_property) == nullptr) == m_equal);
  }
  return Truth::Unknown;
}

}  // namespace CimXml
}  // namespace ZARN
