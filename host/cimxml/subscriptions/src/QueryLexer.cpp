#include "QueryLexer.h"

#include <cstdio>

namespace ZARN {
namespace CimXml {

namespace {

// CIM names may hold any character from U+0080 up (UTF-8 bytes from 0x80).
bool startsName(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0x80; }
bool continuesName(unsigned char c) { return startsName(c) || (c >= '0' && c <= '9'); }
bool isDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(unsigned char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
bool isSpace(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string shown(const std::string& text) {
  const std::size_t limit = 40;
  std::string out;
  for (std::size_t i = 0; i < text.size() && i < limit; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  if (text.size() > limit) out += "...";
  return out;
}

Host::CimStatus syntaxError(std::size_t offset, const std::string& what) {
  return Host::CimStatus(CMPI_RC_ERR_INVALID_QUERY,
                         "Syntax error in the query at character " + std::to_string(offset + 1) + ": " + what);
}

// A number from `begin`: decimal digits make an Integer; the other numeric
// forms of CQL are Unsupported; digits run into letters are an error.
Host::CimStatus readNumber(const std::string& q, std::size_t begin, std::size_t* end, QueryToken::Kind* kind) {
  std::size_t i = begin;
  while (i < q.size() && isDigit(static_cast<unsigned char>(q[i]))) ++i;
  *kind = QueryToken::Integer;
  if (i < q.size() && q[i] == '.' && i + 1 < q.size() && isDigit(static_cast<unsigned char>(q[i + 1]))) {
    *kind = QueryToken::Unsupported;
    ++i;
    while (i < q.size() && isDigit(static_cast<unsigned char>(q[i]))) ++i;
  }
  if (i < q.size() && (q[i] == 'e' || q[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < q.size() && (q[j] == '+' || q[j] == '-')) ++j;
    if (j < q.size() && isDigit(static_cast<unsigned char>(q[j]))) {
      *kind = QueryToken::Unsupported;
      i = j;
      while (i < q.size() && isDigit(static_cast<unsigned char>(q[i]))) ++i;
    }
  }
  if (*kind == QueryToken::Integer && i == begin + 1 && q[begin] == '0' && i < q.size() &&
      (q[i] == 'x' || q[i] == 'X') && i + 1 < q.size() && isHexDigit(static_cast<unsigned char>(q[i + 1]))) {
    *kind = QueryToken::Unsupported;
    i += 1;
    while (i < q.size() && isHexDigit(static_cast<unsigned char>(q[i]))) ++i;
  } else if (*kind == QueryToken::Integer && i < q.size() && (q[i] == 'b' || q[i] == 'B') &&
             q.find_first_not_of("01", begin) == i) {
    *kind = QueryToken::Unsupported;
    ++i;
  }
  if (i < q.size() && continuesName(static_cast<unsigned char>(q[i]))) {
    return syntaxError(begin, "'" + shown(q.substr(begin, i + 1 - begin)) + "' is not a number");
  }
  *end = i;
  return Host::CimStatus();
}

}  // namespace

std::string describeToken(const QueryToken& token) {
  switch (token.kind) {
    case QueryToken::End:
      return "the end of the query";
    case QueryToken::String:
      return "the string '" + shown(token.text) + "'";
    default:
      return "'" + shown(token.text) + "'";
  }
}

Host::CimStatus tokenizeQuery(const std::string& q, std::vector<QueryToken>* tokens) {
  tokens->clear();
  std::size_t i = 0;
  while (true) {
    while (i < q.size() && isSpace(static_cast<unsigned char>(q[i]))) ++i;
    QueryToken token;
    token.offset = i;
    if (i == q.size()) {
      tokens->push_back(token);
      return Host::CimStatus();
    }
    const unsigned char c = static_cast<unsigned char>(q[i]);
    const char next = i + 1 < q.size() ? q[i + 1] : '\0';
    std::size_t end = i + 1;
    if (startsName(c)) {
      token.kind = QueryToken::Name;
      while (end < q.size() && continuesName(static_cast<unsigned char>(q[end]))) ++end;
    } else if (isDigit(c)) {
      Host::CimStatus status = readNumber(q, i, &end, &token.kind);
      if (!status.ok()) return status;
    } else if (c == '\'' || c == '"') {
      // WQL servers take either quote, CQL the single one; a quote inside is
      // written twice.
      token.kind = QueryToken::String;
      while (true) {
        if (end == q.size()) return syntaxError(i, "the string that starts here does not end");
        if (q[end] == static_cast<char>(c)) {
          if (end + 1 < q.size() && q[end + 1] == static_cast<char>(c)) {
            token.text += static_cast<char>(c);
            end += 2;
            continue;
          }
          ++end;
          break;
        }
        token.text += q[end++];
      }
    } else if (c == '*') {
      token.kind = QueryToken::Star;
    } else if (c == ',') {
      token.kind = QueryToken::Comma;
    } else if (c == '.') {
      token.kind = QueryToken::Dot;
    } else if (c == '(') {
      token.kind = QueryToken::Open;
    } else if (c == ')') {
      token.kind = QueryToken::Close;
    } else if (c == '=') {
      token.kind = QueryToken::Equal;
    } else if (c == '<' && next == '>') {
      token.kind = QueryToken::NotEqual;
      end = i + 2;
    } else if (c == '!' && next == '=') {
      token.kind = QueryToken::NotEqual;
      end = i + 2;
    } else if ((c == '<' || c == '>') && next == '=') {
      token.kind = QueryToken::Unsupported;
      end = i + 2;
    } else if ((c == '|' && next == '|') || (c == ':' && next == ':')) {
      token.kind = QueryToken::Unsupported;
      end = i + 2;
    } else if (c == '<' || c == '>' || c == '+' || c == '-' || c == '/' || c == '[' || c == ']' || c == '#') {
      token.kind = QueryToken::Unsupported;
    } else {
      return syntaxError(i, "no query uses the character '" + shown(q.substr(i, 1)) + "'");
    }
    if (token.kind != QueryToken::String) token.text = q.substr(i, end - i);
    tokens->push_back(std::move(token));
    i = end;
  }
}

}  // namespace CimXml
}  // namespace ZARN
