/*
 * Turns the headers and XML body of a CIM-over-HTTP request into a CimRequest, or into a
 * ProtocolError with an HTTP status, a CIM error word and a text. The headers are checked first,
 * then the body is parsed, and the operation, namespace and class named in both are compared, so
 * that a request cannot announce one call and carry another. The result takes over the parsed XML
 * tree, and its element pointers lead into that tree.
 */
#include "zarn/cimxml/operations/CimRequest.h"

#include "zarn/cimxml/common/CimName.h"
#include "zarn/cimxml/codec/CimXmlDecoder.h"
#include "zarn/cimxml/common/Utf8Text.h"

namespace ZARN {
namespace CimXml {

namespace {

// Returns false in every case, so a check can fill in the error and leave parseCimRequest in one
// statement.
bool refuse(ProtocolError* error, int status, const char* cimError, const std::string& message) {
  error->httpStatus = status;
  error->cimError = cimError;
  error->message = message;
  return false;
}

// Accepts the bare major number or one followed by a dot: for '2', "2" and "2.3" pass, while "20"
// and a null (no such attribute) fail.
bool versionIs(const char* value, char major) {
  return value != nullptr && value[0] == major && (value[1] == '\0' || value[1] == '.');
}

// Inner slashes stay: for "/root/cimv2/" the first other character is at 1 and the last at 10,
// which gives the ten characters "root/cimv2". Text made only of slashes becomes empty.
std::string trimSlashes(const std::string& ns) {
  std::string::size_type b = ns.find_first_not_of('/');
  if (b == std::string::npos) return std::string();
  return ns.substr(b, ns.find_last_not_of('/') - b + 1);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Null stands for no child as well as for several, so callers cover both with one test.
const XmlElement* onlyChild(const XmlElement* e) {
  const XmlElement* c = e->firstChild();
  return c && c->nextSibling() == nullptr ? c : nullptr;
}

}  // namespace

CimRequest::CimRequest() = default;
CimRequest::~CimRequest() = default;
CimRequest::CimRequest(CimRequest&&) noexcept = default;
CimRequest& CimRequest::operator=(CimRequest&&) noexcept = default;

// Decodes in a single pass: "%3A" becomes 3 * 16 + 10 = 58, a colon, and "%253A" becomes "%3A" and
// is not decoded again. A '%' without two hex digits after it is kept as it stands, so decoding
// cannot fail.
std::string percentDecode(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::string::size_type i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      const int hi = hexDigit(text[i + 1]), lo = hexDigit(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out += static_cast<char>(hi * 16 + lo);
        // The loop's own increment skips the third character of the escape.
        i += 2;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

// Writes *request only on success and *error only on refusal. Checks that need only the headers
// come before the body is parsed.
bool parseCimRequest(const CimHttpHeaders& headers, const std::string& body, CimRequest* request,
                     ProtocolError* error) {
  if (!headers.hasOperation || !sameName(headers.operation, "MethodCall"))
    return refuse(error, 400, "unsupported-operation",
                  headers.hasOperation ? "CIMOperation is not MethodCall" : "no CIMOperation header");
  // This header may be absent, but the PROTOCOLVERSION attribute checked further down may not.
  if (headers.hasProtocolVersion && !versionIs(headers.protocolVersion.c_str(), '1'))
    return refuse(error, 501, "unsupported-protocol-version",
                  "CIMProtocolVersion " + headers.protocolVersion);
  if (headers.hasBatch) return refuse(error, 501, "multiple-requests-unsupported", "CIMBatch request");
  if (!headers.hasMethod) return refuse(error, 400, "header-mismatch", "no CIMMethod header");
  if (!headers.hasObject) return refuse(error, 400, "header-mismatch", "no CIMObject header");

  if (!wholeUtf8Sequences(body))
    return refuse(error, 400, "request-not-well-formed", "the body is not whole UTF-8 sequences");
  std::unique_ptr<XmlDocument> doc(new XmlDocument());
  XmlError xmlError;
  if (!doc->parse(body, kMaxRequestDepth, &xmlError))
    return refuse(error, 400, xmlError.tooDeep ? "request-not-valid" : "request-not-well-formed",
                  "XML: " + xmlError.message + " at line " + std::to_string(xmlError.line));

  const XmlElement* cim = doc->root();
  if (!isElement(cim, "CIM")) return refuse(error, 400, "request-not-valid", "the root element is not <CIM>");
  if (!versionIs(cim->attribute("CIMVERSION"), '2'))
    return refuse(error, 501, "unsupported-cim-version", "CIMVERSION is not 2.x");
  if (!versionIs(cim->attribute("DTDVERSION"), '2'))
    return refuse(error, 501, "unsupported-dtd-version", "DTDVERSION is not 2.x");
  const XmlElement* message = onlyChild(cim);
  if (!isElement(message, "MESSAGE"))
    return refuse(error, 400, "request-not-valid", "<CIM> must hold one <MESSAGE>");
  const char* id = message->attribute("ID");
  if (id == nullptr) return refuse(error, 400, "request-not-valid", "<MESSAGE> without an ID");
  if (!versionIs(message->attribute("PROTOCOLVERSION"), '1'))
    return refuse(error, 501, "unsupported-protocol-version", "PROTOCOLVERSION is not 1.x");
  const XmlElement* simple = onlyChild(message);
  // Looks at the first child itself, not at simple, which is null when there are siblings. A batch
  // thus gets 501 even if more elements follow it.
  if (isElement(message->firstChild(), "MULTIREQ"))
    return refuse(error, 501, "multiple-requests-unsupported", "<MULTIREQ>");
  if (!isElement(simple, "SIMPLEREQ"))
    return refuse(error, 400, "request-not-valid", "<MESSAGE> must hold one <SIMPLEREQ>");
  // Leading correlators are skipped and not kept; after them exactly one call must remain, with
  // nothing behind it.
  const XmlElement* call = simple->firstChild();
  while (isElement(call, "CORRELATOR")) call = call->nextSibling();
  if (call == nullptr || call->nextSibling() != nullptr ||
      !(isElement(call, "IMETHODCALL") || isElement(call, "METHODCALL")))
    return refuse(error, 400, "request-not-valid", "<SIMPLEREQ> must hold one method call");

  // Filled locally, so a refusal further down leaves the caller's request untouched.
  CimRequest out;
  out.messageId = id;
  out.intrinsic = isElement(call, "IMETHODCALL");
  const char* name = call->attribute("NAME");
  if (name == nullptr || *name == '\0')
    return refuse(error, 400, "request-not-valid", std::string("<") + call->name() + "> without a NAME");
  out.methodName = name;
  out.call = call;
  const XmlElement* first = call->firstChild();
  std::string why;
  // Decoded before it is split, so an escaped colon also separates namespace and class.
  const std::string object = percentDecode(headers.object);
  if (out.intrinsic) {
    if (!isElement(first, "LOCALNAMESPACEPATH") || !readLocalNamespacePath(first, &out.nameSpace, &why))
      return refuse(error, 400, "request-not-valid",
                    "<IMETHODCALL> needs a <LOCALNAMESPACEPATH>" + (why.empty() ? "" : ": " + why));
    // Outer slashes do not count here: a header "/root/cimv2" agrees with a body path
    // "root/cimv2".
    if (!sameName(trimSlashes(object), trimSlashes(out.nameSpace)))
      return refuse(error, 400, "header-mismatch", "CIMObject " + object + " is not namespace " + out.nameSpace);
  } else {
    if (!(isElement(first, "LOCALCLASSPATH") || isElement(first, "LOCALINSTANCEPATH")))
      return refuse(error, 400, "request-not-valid", "<METHODCALL> needs a local class or instance path");
    const XmlElement* nsElement = first->firstChild();
    const XmlElement* nameElement = nsElement ? nsElement->nextSibling() : nullptr;
    if (nsElement == nullptr || !readLocalNamespacePath(nsElement, &out.nameSpace, &why))
      return refuse(error, 400, "request-not-valid", "<" + std::string(first->name()) + ">: " + why);
    // A CLASSNAME element carries the class in NAME; any other element is taken as an instance
    // name, with the class in its CLASSNAME attribute.
    const char* cls = nameElement == nullptr               ? nullptr
                      : isElement(nameElement, "CLASSNAME") ? nameElement->attribute("NAME")
                                                            : nameElement->attribute("CLASSNAME");
    if (cls == nullptr)
      return refuse(error, 400, "request-not-valid", "<" + std::string(first->name()) + "> names no class");
    // CIMObject holds "namespace:Class" and, for an instance, ".keys".
    const std::string::size_type colon = object.find(':');
    // The split is at the first colon, so colons in key values do no harm. Without a colon the
    // namespace is empty and the whole text counts as the class.
    std::string headerNs = colon == std::string::npos ? std::string() : object.substr(0, colon);
    std::string headerClass = colon == std::string::npos ? object : object.substr(colon + 1);
    // Cuts the keys off: "Foo.Id=1" leaves "Foo", and a name without a dot stays whole. The keys
    // in the header are not compared with those in the body.
    headerClass = headerClass.substr(0, headerClass.find('.'));
    if (!sameName(trimSlashes(headerNs), trimSlashes(out.nameSpace)) || !sameName(headerClass, cls))
      return refuse(error, 400, "header-mismatch",
                    "CIMObject " + object + " is not " + out.nameSpace + ":" + cls);
    out.target = first;
  }
  if (!sameName(percentDecode(headers.method), out.methodName))
    return refuse(error, 400, "header-mismatch",
                  "CIMMethod " + headers.method + " is not " + out.methodName);
  // out.call and out.target point into this tree, so it must go along with them. Moving the owner
  // leaves the elements at their addresses.
  out.document = std::move(doc);
  *request = std::move(out);
  return true;
}

}  // namespace CimXml
}  // namespace ZARN
