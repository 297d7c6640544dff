// Text for XML documents the host writes. Markup characters become entity
// references; characters a receiving parser would change (a carriage
// return, and tabs and line breaks inside attribute values) become
// character references. What XML 1.0 cannot carry at all (control
// characters other than tab, line feed and carriage return, and bytes that
// are not UTF-8) is written as U+FFFD, so one bad value cannot make a whole
// response unreadable.
#ifndef ZARN_CIMXML_XMLESCAPE_H
#define ZARN_CIMXML_XMLESCAPE_H

#include <string>

namespace ZARN {
namespace CimXml {

void appendXmlText(std::string& out, const std::string& text);
void appendXmlAttribute(std::string& out, const std::string& text);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_XMLESCAPE_H
