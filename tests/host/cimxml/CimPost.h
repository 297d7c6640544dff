// A raw CIM operation request over HTTP, for what a well-behaved client
// never sends: headers and body exactly as given.
#ifndef ZARN_TESTS_HOST_CIMXML_CIMPOST_H
#define ZARN_TESTS_HOST_CIMXML_CIMPOST_H

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cimd_test {

struct HttpAnswer {
  int status = -1;  // -1: no answer
  std::map<std::string, std::string> headers;
  std::string body;

  std::string header(const std::string& name) const;
};

// POSTs `body` to http://127.0.0.1:PORT`path` with the headers given (a
// Content-Type is added when none is).
HttpAnswer httpPost(int port, const std::map<std::string, std::string>& headers, const std::string& body,
                    const std::string& path = "/cimom");

// The headers of a well-formed request for the method and object.
std::map<std::string, std::string> cimHeaders(const std::string& method, const std::string& object);

// A whole IMETHODCALL message in root/cimv2 with the IPARAMVALUEs given.
std::string intrinsicCall(const std::string& method, const std::string& params,
                          const std::string& nameSpace = "root/cimv2");

// A whole METHODCALL message; `target` is the LOCALCLASSPATH or
// LOCALINSTANCEPATH element.
std::string extrinsicCall(const std::string& method, const std::string& target, const std::string& params);

// An INSTANCENAME with string keys.
std::string instanceName(const std::string& className,
                         const std::vector<std::pair<std::string, std::string>>& keys);
// A LOCALINSTANCEPATH in root/cimv2 with string keys.
std::string localInstancePath(const std::string& className,
                              const std::vector<std::pair<std::string, std::string>>& keys);
std::string localClassPath(const std::string& className);

// `text` in base64, as Basic credentials carry it.
std::string base64(const std::string& text);

// The body of the ERROR element's CODE, or -1 without one.
int cimErrorCode(const std::string& response);

}  // namespace cimd_test

#endif
