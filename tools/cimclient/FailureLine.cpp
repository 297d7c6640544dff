/*
 * Makes a failure fit on one line by escaping line breaks in the message, so the newline added
 * last is the one that ends it.
 */
#include "cimclient/FailureLine.h"

namespace ZARN {
namespace CimClient {

std::string oneLine(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    if (c == '\n')
      out += "\\n";
    else if (c == '\r')
      out += "\\r";
    else
      out += c;
  }
  return out;
}

std::string formatFailure(const std::string& kind, const std::string& message) {
  return kind + ": " + oneLine(message) + "\n";
}

}  // namespace CimClient
}  // namespace ZARN
