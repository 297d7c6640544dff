// One element of a parsed request (see XmlDocument): its name, attributes,
// child elements and text. Elements are read-only views into the document
// that holds them and live as long as it does.
#ifndef ZARN_CIMXML_XMLELEMENT_H
#define ZARN_CIMXML_XMLELEMENT_H

#include <string>

namespace pugi {
struct xml_node_struct;
}

namespace ZARN {
namespace CimXml {

class XmlElement {
 public:
  const char* name() const { return m_name; }

  // The attribute's value with its references resolved, or null when the
  // element has no such attribute.
  const char* attribute(const char* name) const;

  // The first child element, and the element after this one among its
  // parent's children; null when there is none.
  const XmlElement* firstChild() const { return m_firstChild; }
  const XmlElement* nextSibling() const { return m_next; }

  // The element's own text and CDATA sections, joined, blanks kept; the
  // text inside child elements is not part of it.
  std::string text() const;

 private:
  friend class XmlDocument;
  friend class XmlTreeCheck;

  // The element in the document's pugixml tree, which also holds its
  // attributes and texts; the links here pass over the texts, so that
  // a reader of a request sees elements only.
  pugi::xml_node_struct* m_node = nullptr;
  const char* m_name = nullptr;
  XmlElement* m_parent = nullptr;
  XmlElement* m_firstChild = nullptr;
  XmlElement* m_lastChild = nullptr;
  XmlElement* m_next = nullptr;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_XMLELEMENT_H
