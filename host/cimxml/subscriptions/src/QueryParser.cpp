#include "QueryParser.h"

#include <utility>
#include <vector>

#include "QueryLexer.h"
#include "zarn/cimxml/common/CimName.h"

namespace ZARN {
namespace CimXml {

namespace {

// Deep enough for any query a person writes; shallow enough that neither
// the parser nor a condition's evaluation runs out of stack.
const int kMaxNesting = 64;

const char* const kSupportedForm =
    "indication filters support SELECT * FROM <class> [WHERE <conditions>], a condition being "
    "SourceInstance ISA <class>, or [SourceInstance.]<property> =, <>, != a string, integer or boolean, "
    "or IS [NOT] NULL, joined by AND, OR, NOT and parentheses";

// Words of the query languages that filters do not support. Met where the
// grammar has no place for them, they make the query unsupported rather
// than wrong.
bool isUnsupportedKeyword(const std::string& word) {
  static const char* const words[] = {
      "LIKE", "IN",   "BETWEEN", "ANY",  "EVERY", "SATISFIES", "EXISTS", "ORDER",  "GROUP", "HAVING",
      "BY",   "ASC",  "DESC",    "DISTINCT", "FIRST", "AS",    "JOIN",   "UNION",  "LIMIT", "ESCAPE",
      "INNER", "OUTER", "LEFT",  "RIGHT", "ON",   "ALL",       "TOP",    "DATETIME"};
  for (const char* w : words) {
    if (sameName(word, w)) return true;
  }
  return false;
}

bool isReservedWord(const std::string& word) {
  static const char* const words[] = {"SELECT", "FROM", "WHERE", "AND", "OR", "NOT", "ISA",
                                      "IS",     "NULL", "TRUE",  "FALSE"};
  for (const char* w : words) {
    if (sameName(word, w)) return true;
  }
  return isUnsupportedKeyword(word);
}

class Parser {
 public:
  explicit Parser(std::vector<QueryToken> tokens) : m_tokens(std::move(tokens)) {}

  Host::CimStatus parse(ParsedQuery* parsed) {
    if (peek().kind == QueryToken::End) return Host::CimStatus(CMPI_RC_ERR_INVALID_QUERY, "The query is empty");
    if (!isKeyword(peek(), "SELECT")) return refuse(peek(), "SELECT");
    take();
    Host::CimStatus status = parseSelectList();
    if (!status.ok()) return status;
    ParsedQuery result;
    if (!isClassName(peek())) return refuse(peek(), "a class name after FROM");
    result.fromClass = take().text;
    m_fromClass = result.fromClass;
    if (peek().kind == QueryToken::Comma) return unsupported(peek(), "a FROM of more than one class");
    if (isClassName(peek()) && (peek(1).kind == QueryToken::End || isKeyword(peek(1), "WHERE"))) {
      return unsupported(peek(), "an alias of the FROM class");
    }
    if (isKeyword(peek(), "WHERE")) {
      take();
      status = parseOr(&result.where);
      if (!status.ok()) return status;
    }
    if (peek().kind != QueryToken::End) {
      return refuse(peek(), result.where ? "AND, OR or the end of the query" : "WHERE or the end of the query");
    }
    *parsed = std::move(result);
    return Host::CimStatus();
  }

 private:
  const QueryToken& peek(std::size_t ahead = 0) const {
    const std::size_t i = m_next + ahead;
    return i < m_tokens.size() ? m_tokens[i] : m_tokens.back();
  }
  const QueryToken& take() {
    const QueryToken& token = peek();
    if (m_next + 1 < m_tokens.size()) ++m_next;
    return token;
  }

  static bool isKeyword(const QueryToken& token, const char* word) {
    return token.kind == QueryToken::Name && sameName(token.text, word);
  }
  static bool isClassName(const QueryToken& token) {
    return token.kind == QueryToken::Name && !isReservedWord(token.text);
  }

  static std::string where(const QueryToken& token) {
    return " (at character " + std::to_string(token.offset + 1) + ")";
  }

  static Host::CimStatus unsupported(const QueryToken& token, const std::string& what) {
    return Host::CimStatus(CMPI_RC_ERR_NOT_SUPPORTED,
                           "The query uses " + what + where(token) + ", which is not supported: " + kSupportedForm);
  }

  // `token` stands where the grammar expects `expected`: a known construct
  // of the query languages is unsupported, anything else a syntax error.
  static Host::CimStatus refuse(const QueryToken& token, const std::string& expected) {
    if (token.kind == QueryToken::Unsupported) return unsupported(token, describeToken(token));
    if (token.kind == QueryToken::Name && isUnsupportedKeyword(token.text)) {
      return unsupported(token, describeToken(token));
    }
    return Host::CimStatus(CMPI_RC_ERR_INVALID_QUERY, "Syntax error in the query at character " +
                                                          std::to_string(token.offset + 1) + ": expected " + expected +
                                                          ", found " + describeToken(token));
  }

  // `*`, or a list of properties, which filters do not support (they would
  // shape the indications delivered): told apart from text that is no
  // select list at all.
  Host::CimStatus parseSelectList() {
    if (peek().kind == QueryToken::Star && isKeyword(peek(1), "FROM")) {
      take();
      take();
      return Host::CimStatus();
    }
    const QueryToken& first = peek();
    while (true) {
      if (peek().kind == QueryToken::Star) {
        take();
      } else if (isClassName(peek())) {
        take();
        while (peek().kind == QueryToken::Dot) {
          take();
          if (peek().kind == QueryToken::Star) {
            take();
            break;
          }
          if (!isClassName(peek())) return refuse(peek(), "a property name after '.'");
          take();
        }
      } else {
        return refuse(peek(), "'*' after SELECT");
      }
      if (peek().kind == QueryToken::Comma) {
        take();
        continue;
      }
      if (isKeyword(peek(), "FROM")) return unsupported(first, "a list of properties instead of '*'");
      return refuse(peek(), "',' or FROM");
    }
  }

  Host::CimStatus parseOr(QueryCondition::Ptr* out) {
    std::vector<QueryCondition::Ptr> terms;
    while (true) {
      QueryCondition::Ptr term;
      Host::CimStatus status = parseAnd(&term);
      if (!status.ok()) return status;
      terms.push_back(std::move(term));
      if (!isKeyword(peek(), "OR")) break;
      take();
    }
    *out = terms.size() == 1 ? std::move(terms.front()) : QueryCondition::anyOf(std::move(terms));
    return Host::CimStatus();
  }

  Host::CimStatus parseAnd(QueryCondition::Ptr* out) {
    std::vector<QueryCondition::Ptr> terms;
    while (true) {
      QueryCondition::Ptr term;
      Host::CimStatus status = parseUnary(&term);
      if (!status.ok()) return status;
      terms.push_back(std::move(term));
      if (!isKeyword(peek(), "AND")) break;
      take();
    }
    *out = terms.size() == 1 ? std::move(terms.front()) : QueryCondition::allOf(std::move(terms));
    return Host::CimStatus();
  }

  Host::CimStatus parseUnary(QueryCondition::Ptr* out) {
    if (m_depth == kMaxNesting) {
      return unsupported(peek(), "conditions nested deeper than " + std::to_string(kMaxNesting));
    }
    ++m_depth;
    Host::CimStatus status;
    if (isKeyword(peek(), "NOT")) {
      take();
      QueryCondition::Ptr term;
      status = parseUnary(&term);
      if (status.ok()) *out = QueryCondition::negation(std::move(term));
    } else if (peek().kind == QueryToken::Open) {
      take();
      status = parseOr(out);
      if (status.ok() && peek().kind != QueryToken::Close) status = refuse(peek(), "AND, OR or ')'");
      if (status.ok()) take();
    } else {
      status = parsePredicate(out);
    }
    --m_depth;
    return status;
  }

  // One side of a comparison.
  struct Operand {
    bool isProperty = false;
    QueryProperty property;
    QueryLiteral literal;
    const QueryToken* token = nullptr;
  };

  Host::CimStatus parseOperand(Operand* operand) {
    const QueryToken& token = peek();
    operand->token = &token;
    if (token.kind == QueryToken::String) {
      operand->literal.kind = QueryLiteral::String;
      operand->literal.text = take().text;
      return Host::CimStatus();
    }
    if (isKeyword(token, "TRUE") || isKeyword(token, "FALSE")) {
      operand->literal.kind = QueryLiteral::Boolean;
      operand->literal.boolean = isKeyword(take(), "TRUE");
      return Host::CimStatus();
    }
    if (isKeyword(token, "NULL")) return unsupported(token, "a comparison with NULL (IS NULL is supported)");
    if (token.kind == QueryToken::Integer ||
        ((token.text == "-" || token.text == "+") && peek(1).kind == QueryToken::Integer)) {
      operand->literal.kind = QueryLiteral::Integer;
      if (token.kind != QueryToken::Integer) operand->literal.negative = take().text == "-";
      return readInteger(take(), &operand->literal.magnitude);
    }
    if (!isClassName(token)) return refuse(token, "a property name or a literal");
    take();
    if (peek().kind == QueryToken::Open) return unsupported(token, "the function " + describeToken(token));
    operand->isProperty = true;
    if (peek().kind != QueryToken::Dot) {
      operand->property.name = token.text;
      return Host::CimStatus();
    }
    if (sameName(token.text, m_fromClass)) {
      return unsupported(token, "a property named with its class");
    }
    take();
    if (!isClassName(peek())) return refuse(peek(), "a property name after '.'");
    operand->property.embedded = token.text;
    operand->property.name = take().text;
    if (peek().kind == QueryToken::Dot) return unsupported(peek(), "a property of a property of an embedded instance");
    if (peek().kind == QueryToken::Open) return unsupported(peek(), "a method call");
    return Host::CimStatus();
  }

  static Host::CimStatus readInteger(const QueryToken& token, std::uint64_t* value) {
    std::uint64_t v = 0;
    for (char c : token.text) {
      const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
      if (v > (UINT64_MAX - digit) / 10) {
        return Host::CimStatus(CMPI_RC_ERR_INVALID_QUERY, "The integer " + describeToken(token) + where(token) +
                                                              " is beyond the range of every CIM integer");
      }
      v = v * 10 + digit;
    }
    *value = v;
    return Host::CimStatus();
  }

  Host::CimStatus parsePredicate(QueryCondition::Ptr* out) {
    Operand left;
    Host::CimStatus status = parseOperand(&left);
    if (!status.ok()) return status;
    const QueryToken& op = peek();
    if (isKeyword(op, "ISA")) {
      take();
      if (!left.isProperty) return refuse(*left.token, "a property that holds an instance before ISA");
      if (!left.property.embedded.empty()) {
        return unsupported(*left.token, "ISA on a property of an embedded instance");
      }
      if (!isClassName(peek())) return refuse(peek(), "a class name after ISA");
      *out = QueryCondition::isA(left.property.name, take().text);
      return Host::CimStatus();
    }
    if (isKeyword(op, "IS")) {
      take();
      bool negated = false;
      if (isKeyword(peek(), "NOT")) {
        take();
        negated = true;
      }
      if (!isKeyword(peek(), "NULL")) {
        if (isKeyword(peek(), "TRUE") || isKeyword(peek(), "FALSE")) return unsupported(peek(), "IS TRUE or IS FALSE");
        return refuse(peek(), "NULL after IS");
      }
      take();
      if (!left.isProperty) return unsupported(*left.token, "IS NULL on a literal");
      *out = QueryCondition::isNull(left.property, negated);
      return Host::CimStatus();
    }
    if (op.kind != QueryToken::Equal && op.kind != QueryToken::NotEqual) {
      if (op.kind == QueryToken::End || op.kind == QueryToken::Close || isKeyword(op, "AND") || isKeyword(op, "OR")) {
        return unsupported(*left.token, describeToken(*left.token) + " as a condition by itself");
      }
      return refuse(op, "=, <>, ISA or IS after " + describeToken(*left.token));
    }
    take();
    Operand right;
    status = parseOperand(&right);
    if (!status.ok()) return status;
    if (left.isProperty == right.isProperty) {
      return unsupported(*left.token,
                         left.isProperty ? "a comparison of two properties" : "a comparison of two literals");
    }
    Operand& property = left.isProperty ? left : right;
    Operand& literal = left.isProperty ? right : left;
    *out = QueryCondition::comparison(std::move(property.property), op.kind == QueryToken::Equal,
                                      std::move(literal.literal));
    return Host::CimStatus();
  }

  std::vector<QueryToken> m_tokens;
  std::size_t m_next = 0;
  int m_depth = 0;
  // CQL may name a property with its class (CIM_InstCreation.SourceInstance);
  // read as an embedded instance, such a name would silently match nothing.
  std::string m_fromClass;
};

}  // namespace

Host::CimStatus parseQuery(const std::string& text, ParsedQuery* parsed) {
  std::vector<QueryToken> tokens;
  Host::CimStatus status = tokenizeQuery(text, &tokens);
  if (!status.ok()) return status;
  Parser parser(std::move(tokens));
  return parser.parse(parsed);
}

}  // namespace CimXml
}  // namespace ZARN
