/*
 * Writes the export request around an encoded instance, supplies its fixed HTTP headers, and
 * judges the listener's answer. ExportClient sends the headers with each request and passes an
 * HTTP 200 body to readExportResponse(), which walks down the expected elements and then looks for
 * an ERROR.
 */
#include "zarn/cimxml/delivery/ExportMessage.h"

#include "zarn/cimxml/codec/CimXmlDecoder.h"
#include "zarn/cimxml/codec/CimXmlEncoder.h"
#include "zarn/cimxml/codec/XmlDocument.h"

namespace ZARN {
namespace CimXml {

namespace {

// An answer is a few elements deep; anything deeper is not one.
const std::size_t kAnswerDepth = 16;

// Looks at the first child alone and returns it if it has this name. A null parent gives null, so
// calls can be nested without checks between them.
const XmlElement* onlyChild(const XmlElement* e, const char* name) {
  const XmlElement* child = e ? e->firstChild() : nullptr;
  return child && isElement(child, name) ? child : nullptr;
}

}  // namespace

std::string exportIndicationRequest(const Host::CimInstance& indication, unsigned long long messageId) {
  std::string out;
  out.reserve(1024);
  out +=
      "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
      "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\"><MESSAGE ID=\"";
  out += std::to_string(messageId);
  out +=
      "\" PROTOCOLVERSION=\"1.0\"><SIMPLEEXPREQ><EXPMETHODCALL NAME=\"ExportIndication\">"
      "<EXPPARAMVALUE NAME=\"NewIndication\">";
  writeInstance(out, indication, InstanceFormat());
  out += "</EXPPARAMVALUE></EXPMETHODCALL></SIMPLEEXPREQ></MESSAGE></CIM>\n";
  return out;
}

const std::vector<std::string>& exportRequestHeaders() {
  // No Accept: some listeners take nothing but one exact type there, and
  // curl's "*/*" suits them all.
  static const std::vector<std::string> kHeaders{"Content-Type: application/xml; charset=\"utf-8\"",
                                                 "CIMExport: MethodRequest",
                                                 "CIMExportMethod: ExportIndication",
                                                 // An answer is expected whole; curl would
                                                 // otherwise wait for a 100 first.
                                                 "Expect:"};
  return kHeaders;
}

// `error` must not be null: it is written without a check on each failure, and left alone on
// success.
bool readExportResponse(const std::string& body, std::string* error) {
  XmlDocument document;
  XmlError xmlError;
  if (!document.parse(body, kAnswerDepth, &xmlError)) {
    *error = "the answer is not XML (" + xmlError.message + ")";
    return false;
  }
  const XmlElement* cim = isElement(document.root(), "CIM") ? document.root() : nullptr;
  // Read from the inside out: one missing or differently named level makes the whole chain null.
  const XmlElement* response = onlyChild(onlyChild(onlyChild(cim, "MESSAGE"), "SIMPLEEXPRSP"), "EXPMETHODRESPONSE");
  if (response == nullptr) {
    *error = "the answer is not an export response";
    return false;
  }
  // Children other than ERROR are passed over, so a response with no children counts as taken.
  for (const XmlElement* child = response->firstChild(); child; child = child->nextSibling()) {
    if (isElement(child, "ERROR")) {
      // CODE="4" with DESCRIPTION="busy" gives "the listener answered error 4: busy"; without CODE
      // the number becomes "?", and an empty description is left out.
      const char* code = child->attribute("CODE");
      const char* description = child->attribute("DESCRIPTION");
      *error = std::string("the listener answered error ") + (code ? code : "?");
      if (description && *description) *error += ": " + std::string(description);
      return false;
    }
  }
  return true;
}

}  // namespace CimXml
}  // namespace ZARN
