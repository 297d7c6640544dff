#include "cimclient/CimXml.h"

#include <tinyxml.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>

namespace ZARN {
namespace CimClient {

namespace {

// TinyXML folds runs of blanks in character data unless told otherwise, and
// the switch is process-wide: keep values as sent for the one parse and put
// the switch back afterwards.
class KeepWhiteSpace {
 public:
  KeepWhiteSpace() : m_saved(TiXmlBase::IsWhiteSpaceCondensed()) {
    TiXmlBase::SetCondenseWhiteSpace(false);
  }
  ~KeepWhiteSpace() { TiXmlBase::SetCondenseWhiteSpace(m_saved); }
  KeepWhiteSpace(const KeepWhiteSpace&) = delete;
  KeepWhiteSpace& operator=(const KeepWhiteSpace&) = delete;

 private:
  bool m_saved;
};

// CIM-XML is UTF-8. The XML library reads it a character at a time and takes
// a lead byte's length from the byte alone, so a lead byte without its
// continuation bytes swallows what follows it, and one at the very end of
// the answer makes it read on past the end of the text.
bool wholeUtf8Sequences(const std::string& text) {
  const std::size_t size = text.size();
  for (std::size_t i = 0; i < size;) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 1;
    if (lead >= 0xC2 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
    if (length > size - i) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

}  // namespace

std::string xmlEscape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      // As references, so attribute value normalisation and line-end
      // handling leave them as they are.
      case '\t': out += "&#9;"; break;
      case '\n': out += "&#10;"; break;
      case '\r': out += "&#13;"; break;
      default: out += c; break;
    }
  }
  return out;
}

std::string percentEncode(const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char c : text) {
    unsigned char u = static_cast<unsigned char>(c);
    bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                 c == '-' || c == '.' || c == '_' || c == '~' || c == '/' || c == ':' ||
                 c == '=' || c == ',';
    if (plain) {
      out += c;
    } else {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 0x0F];
    }
  }
  return out;
}

std::string localNamespacePath(const std::string& nameSpace) {
  std::string xml = "<LOCALNAMESPACEPATH>";
  std::size_t start = 0;
  for (;;) {
    std::size_t slash = nameSpace.find('/', start);
    std::string segment = nameSpace.substr(start, slash == std::string::npos ? std::string::npos
                                                                             : slash - start);
    xml += "<NAMESPACE NAME=\"" + xmlEscape(segment) + "\"/>";
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  xml += "</LOCALNAMESPACEPATH>";
  return xml;
}

std::string requestHead(const std::string& messageId) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
         "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">"
         "<MESSAGE ID=\"" +
         xmlEscape(messageId) + "\" PROTOCOLVERSION=\"1.0\"><SIMPLEREQ>";
}

std::string requestTail() { return "</SIMPLEREQ></MESSAGE></CIM>\n"; }

bool parseCimDocument(const std::string& body, TiXmlDocument& document, std::string& error) {
  if (body.find_first_not_of(" \t\r\n") == std::string::npos) {
    error = "the response is empty";
    return false;
  }
  if (!wholeUtf8Sequences(body)) {
    error = "the response is not XML (it is not UTF-8)";
    return false;
  }
  {
    KeepWhiteSpace keep;
    document.Parse(body.c_str(), nullptr, TIXML_ENCODING_UTF8);
  }
  if (document.Error()) {
    error = std::string("the response is not XML (") + document.ErrorDesc() + ")";
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr || root->ValueStr() != "CIM") {
    error = "the response is not a CIM-XML document";
    return false;
  }
  return true;
}

bool readCimError(const TiXmlElement& element, long& code, std::string& description) {
  const char* text = element.Attribute("CODE");
  if (text == nullptr || *text == '\0') return false;
  errno = 0;
  char* end = nullptr;
  code = std::strtol(text, &end, 10);
  if (errno != 0 || *end != '\0') return false;
  const char* said = element.Attribute("DESCRIPTION");
  description = said != nullptr ? said : "";
  return true;
}

}  // namespace CimClient
}  // namespace ZARN
