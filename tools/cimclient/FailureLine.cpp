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
  // Some brokers (OpenPegasus) begin an error's description with its status
  // name already; the line names the kind once.
  std::string::size_type start = 0;
  while (start < message.size() && message[start] == ' ') ++start;
  if (!kind.empty() && message.compare(start, kind.size(), kind) == 0 && message.size() > start + kind.size() &&
      message[start + kind.size()] == ':') {
    start += kind.size() + 1;
    while (start < message.size() && message[start] == ' ') ++start;
  } else {
    start = 0;
  }
  return kind + ": " + oneLine(message.substr(start)) + "\n";
}

}  // namespace CimClient
}  // namespace ZARN
