// The words of a filter's query. The lexer knows the punctuation of the
// whole of CQL and WQL, so that the parser can tell a query it does not
// support from one that is no query at all.
#ifndef ZARN_CIMXML_SUBSCRIPTIONS_QUERYLEXER_H
#define ZARN_CIMXML_SUBSCRIPTIONS_QUERYLEXER_H

#include <cstddef>
#include <string>
#include <vector>

#include "zarn/host/CimStatus.h"

namespace ZARN {
namespace CimXml {

struct QueryToken {
  enum Kind {
    End,       // after the last token
    Name,      // a keyword or a CIM name (keywords are told apart by the parser)
    String,    // text holds the value, unquoted
    Integer,   // decimal digits
    Star,
    Comma,
    Dot,
    Open,
    Close,
    Equal,     // =
    NotEqual,  // <> or !=
    // Known to the query languages but beyond what filters support: the
    // ordering operators, arithmetic and concatenation, array indexes,
    // scoping (::), symbolic constants (#), real, hexadecimal and binary
    // numbers.
    Unsupported,
  };

  Kind kind = End;
  // The token as written (for String, the value without quotes).
  std::string text;
  // Where it starts in the query, from 0.
  std::size_t offset = 0;
};

// Splits `query` into *tokens, the last one End. Fails with
// CMPI_RC_ERR_INVALID_QUERY on a character no query language uses or a
// string that does not end.
Host::CimStatus tokenizeQuery(const std::string& query, std::vector<QueryToken>* tokens);

// The token as an error message shows it: quoted, shortened, with bytes
// that are not printable ASCII escaped.
std::string describeToken(const QueryToken& token);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_SUBSCRIPTIONS_QUERYLEXER_H
