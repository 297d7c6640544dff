// The parts of CIM-XML that every request and answer share: escaping for the
// document and the operation headers, the namespace path, and reading an
// answer document up to its CIM element.
#ifndef ZARN_TOOLS_CIMCLIENT_CIMXML_H
#define ZARN_TOOLS_CIMCLIENT_CIMXML_H

#include <string>

class TiXmlDocument;
class TiXmlElement;

namespace ZARN {
namespace CimClient {

// `text` escaped for XML character data and attribute values.
std::string xmlEscape(const std::string& text);

// `text` with every byte outside letters, digits and "-._~/:.=," written as
// %XX, so no header value can carry a line break or a quote.
std::string percentEncode(const std::string& text);

// The LOCALNAMESPACEPATH element of `nameSpace` ("root/cimv2").
std::string localNamespacePath(const std::string& nameSpace);

// The opening of a request document up to and including SIMPLEREQ, and its
// closing after the call element.
std::string requestHead(const std::string& messageId);
std::string requestTail();

// Parses the broker's answer `body` into `document`, keeping white space in
// values as sent. False with `error` when the body is empty, is not whole
// UTF-8, is not XML or its root element is not CIM.
bool parseCimDocument(const std::string& body, TiXmlDocument& document, std::string& error);

// Reads an ERROR element: its numeric CODE (false when there is none) and
// its DESCRIPTION (empty when absent).
bool readCimError(const TiXmlElement& element, long& code, std::string& description);

}  // namespace CimClient
}  // namespace ZARN

#endif
