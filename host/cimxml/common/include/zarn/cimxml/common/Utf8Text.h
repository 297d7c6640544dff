// Whether a text is made of whole UTF-8 sequences.
//
// CIM-XML is UTF-8, and neither XML library of the host checks it. pugixml
// (requests) passes the bytes on as they stand, to the providers; TinyXML
// (the settings file) takes a lead byte's length from the byte alone, so a
// lead byte without its continuation bytes swallows what follows it, and
// one at the very end of a text makes it read on past the end. Texts from
// the network or from files are checked with this before they are parsed.
#ifndef ZARN_CIMXML_UTF8TEXT_H
#define ZARN_CIMXML_UTF8TEXT_H

#include <string>

namespace ZARN {
namespace CimXml {

bool wholeUtf8Sequences(const std::string& text);

}  // namespace CimXml
}  // namespace ZARN

#endif
