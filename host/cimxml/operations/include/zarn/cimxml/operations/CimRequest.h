// One CIM operation request as it arrives over HTTP (DSP0200): the CIM
// headers and the CIM-XML body, checked against each other. What the
// standard answers with an HTTP error (a missing or wrong CIMOperation
// header, headers that disagree with the body, XML that is not well-formed,
// a message of another protocol version, several requests in one message)
// comes back as a ProtocolError with the HTTP status and the value of the
// CIMError header. Everything inside the method call (its parameters) is
// left to the operations, which answer with a CIM ERROR element.
#ifndef ZARN_CIMXML_CIMREQUEST_H
#define ZARN_CIMXML_CIMREQUEST_H

#include <cstddef>
#include <memory>
#include <string>

#include "zarn/cimxml/codec/XmlDocument.h"

namespace ZARN {
namespace CimXml {

// The CIM headers of the HTTP request; `has...` tells a header that is
// missing from one that is empty.
struct CimHttpHeaders {
  bool hasOperation = false;
  std::string operation;
  bool hasMethod = false;
  std::string method;
  bool hasObject = false;
  std::string object;
  bool hasProtocolVersion = false;
  std::string protocolVersion;
  bool hasBatch = false;
};

struct ProtocolError {
  int httpStatus = 400;
  // The CIMError header, e.g. "request-not-well-formed".
  std::string cimError;
  // For the log; not sent to the client beyond the status and CIMError.
  std::string message;
};

struct CimRequest {
  CimRequest();
  ~CimRequest();
  CimRequest(CimRequest&&) noexcept;
  CimRequest& operator=(CimRequest&&) noexcept;

  std::unique_ptr<XmlDocument> document;
  std::string messageId;
  // IMETHODCALL (an intrinsic operation) or METHODCALL (an extrinsic method).
  bool intrinsic = true;
  std::string methodName;
  // The namespace the call names.
  std::string nameSpace;
  // The IMETHODCALL or METHODCALL element; its parameters follow `target`
  // (extrinsic) or the LOCALNAMESPACEPATH (intrinsic).
  const XmlElement* call = nullptr;
  // METHODCALL only: its LOCALCLASSPATH or LOCALINSTANCEPATH.
  const XmlElement* target = nullptr;
};

// The deepest nesting of elements accepted in a request.
constexpr std::size_t kMaxRequestDepth = 64;

bool parseCimRequest(const CimHttpHeaders& headers, const std::string& body, CimRequest* request,
                     ProtocolError* error);

// Undoes %XX escapes, as CIM headers carry names and paths.
std::string percentDecode(const std::string& text);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_CIMREQUEST_H
