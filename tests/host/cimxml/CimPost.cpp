#include "CimPost.h"

#include <httplib.h>

#include <vector>

namespace cimd_test {

// Compares without regard to case, as HTTP header names require. An absent header and one with an
// empty value both give an empty string.
std::string HttpAnswer::header(const std::string& name) const {
  for (const auto& h : headers) {
    if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
  }
  return std::string();
}

HttpAnswer httpPost(int port, const std::map<std::string, std::string>& headers, const std::string& body,
                    const std::string& path) {
  httplib::Client client("127.0.0.1", port);
  client.set_connection_timeout(10, 0);
  client.set_read_timeout(60, 0);
  httplib::Headers h;
  std::string type = "application/xml; charset=\"utf-8\"";
  for (const auto& kv : headers) {
    // Post() takes the content type as an argument of its own, so a caller's Content-Type, in
    // whatever case, replaces the default instead of joining the other headers.
    if (strcasecmp(kv.first.c_str(), "Content-Type") == 0)
      type = kv.second;
    else
      h.emplace(kv.first, kv.second);
  }
  HttpAnswer answer;
  auto res = client.Post(path.c_str(), h, body, type.c_str());
  // No HTTP answer came, for instance because the connection was refused; status keeps its initial
  // -1.
  if (!res) return answer;
  answer.status = res->status;
  // The library can hold several headers of one name, the map here just one, so the last value
  // wins.
  for (const auto& kv : res->headers) answer.headers[kv.first] = kv.second;
  answer.body = res->body;
  return answer;
}

std::map<std::string, std::string> cimHeaders(const std::string& method, const std::string& object) {
  return {{"CIMOperation", "MethodCall"}, {"CIMMethod", method}, {"CIMObject", object},
          {"CIMProtocolVersion", "1.0"}};
}

namespace {

std::string localNamespacePath(const std::string& ns) {
  std::string out = "<LOCALNAMESPACEPATH>";
  std::string::size_type start = 0;
  for (;;) {
    const std::string::size_type slash = ns.find('/', start);
    // For "root/cimv2" the first pass takes 4 characters from 0, "root", and the second starts at
    // 5. There slash is npos, and substr() cuts the oversized length at the end of the string,
    // giving "cimv2".
    out += "<NAMESPACE NAME=\"" + ns.substr(start, slash - start) + "\"/>";
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  return out + "</LOCALNAMESPACEPATH>";
}

// Opens the elements that kTail closes in reverse order; a change to one must be matched in the
// other.
const char kHead[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?><CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
                     "<MESSAGE ID=\"77\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ>";
const char kTail[] = "</SIMPLEREQ></MESSAGE></CIM>";

}  // namespace

std::string intrinsicCall(const std::string& method, const std::string& params, const std::string& ns) {
  return std::string(kHead) + "<IMETHODCALL NAME=\"" + method + "\">" + localNamespacePath(ns) + params +
         "</IMETHODCALL>" + kTail;
}

std::string extrinsicCall(const std::string& method, const std::string& target, const std::string& params) {
  return std::string(kHead) + "<METHODCALL NAME=\"" + method + "\">" + target + params + "</METHODCALL>" + kTail;
}

std::string instanceName(const std::string& className,
                         const std::vector<std::pair<std::string, std::string>>& keys) {
  std::string out = "<INSTANCENAME CLASSNAME=\"" + className + "\">";
  for (const auto& k : keys)
    out += "<KEYBINDING NAME=\"" + k.first + "\"><KEYVALUE VALUETYPE=\"string\">" + k.second +
           "</KEYVALUE></KEYBINDING>";
  return out + "</INSTANCENAME>";
}

std::string localInstancePath(const std::string& className,
                              const std::vector<std::pair<std::string, std::string>>& keys) {
  return "<LOCALINSTANCEPATH>" + localNamespacePath("root/cimv2") + instanceName(className, keys) +
         "</LOCALINSTANCEPATH>";
}

std::string localClassPath(const std::string& className) {
  return "<LOCALCLASSPATH>" + localNamespacePath("root/cimv2") + "<CLASSNAME NAME=\"" + className +
         "\"/></LOCALCLASSPATH>";
}

int cimErrorCode(const std::string& response) {
  const std::string::size_type at = response.find("<ERROR CODE=\"");
  // 13 is the length of the searched text, so atoi() starts at the first digit and stops at the
  // closing quote.
  return at == std::string::npos ? -1 : std::atoi(response.c_str() + at + 13);
}

std::string base64(const std::string& text) {
  static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < text.size(); i += 3) {
    unsigned n = static_cast<unsigned char>(text[i]) << 16;
    if (i + 1 < text.size()) n |= static_cast<unsigned char>(text[i + 1]) << 8;
    if (i + 2 < text.size()) n |= static_cast<unsigned char>(text[i + 2]);
    out += digits[(n >> 18) & 63];
    out += digits[(n >> 12) & 63];
    out += i + 1 < text.size() ? digits[(n >> 6) & 63] : '=';
    out += i + 2 < text.size() ? digits[n & 63] : '=';
  }
  return out;
}

}  // namespace cimd_test
