#include "invoke_method/InvokeRequest.h"

#include <cstddef>

namespace ZARN {
namespace Invoke {

namespace {

const char* valueType(KeyType type) {
  switch (type) {
    case KeyType::Boolean:
      return "boolean";
    case KeyType::Numeric:
      return "numeric";
    case KeyType::String:
      break;
  }
  return "string";
}

void appendNamespace(std::string& xml, const std::string& nameSpace) {
  xml += "<LOCALNAMESPACEPATH>";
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

std::string cimObjectHeader(const ObjectPath& path) {
  return percentEncode(formatObjectPath(path, false));
}

std::string cimMethodHeader(const std::string& method) { return percentEncode(method); }

std::string buildInvokeMethodRequest(const ObjectPath& path, const std::string& method,
                                     const std::string& messageId) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
  xml += "<CIM CIMVERSION=\"2.0\" DTDVERSION=\"2.0\">";
  xml += "<MESSAGE ID=\"" + xmlEscape(messageId) + "\" PROTOCOLVERSION=\"1.0\">";
  xml += "<SIMPLEREQ>";
  xml += "<METHODCALL NAME=\"" + xmlEscape(method) + "\">";
  if (path.isClass()) {
    xml += "<LOCALCLASSPATH>";
    appendNamespace(xml, path.nameSpace);
    xml += "<CLASSNAME NAME=\"" + xmlEscape(path.className) + "\"/>";
    xml += "</LOCALCLASSPATH>";
  } else {
    xml += "<LOCALINSTANCEPATH>";
    appendNamespace(xml, path.nameSpace);
    xml += "<INSTANCENAME CLASSNAME=\"" + xmlEscape(path.className) + "\">";
    for (const KeyBinding& key : path.keys) {
      xml += "<KEYBINDING NAME=\"" + xmlEscape(key.name) + "\">";
      xml += "<KEYVALUE VALUETYPE=\"" + std::string(valueType(key.type)) + "\">";
      xml += xmlEscape(key.value);
      xml += "</KEYVALUE></KEYBINDING>";
    }
    xml += "</INSTANCENAME>";
    xml += "</LOCALINSTANCEPATH>";
  }
  xml += "</METHODCALL></SIMPLEREQ></MESSAGE></CIM>\n";
  return xml;
}

}  // namespace Invoke
}  // namespace ZARN
