// A request body read as one XML document, for the CIM-XML front end.
//
// pugixml reads a copy of the text in place: names, values and texts are
// decoded where they stand and point into that copy, and the nodes come
// from a few pages, so a request costs a handful of allocations however
// many elements it has (two for a request of a few elements: the copy,
// and the tree with its first elements; the pages are kept by the thread,
// see XmlPages). Neither pugixml nor the checks after it recurse,
// and the checks refuse a document whose elements nest deeper than the
// bound they are given, so neither reading nor freeing a hostile body can
// exhaust a thread's stack.
//
// What it accepts is well-formed XML 1.0 in UTF-8 (the caller checks the
// bytes are whole UTF-8 sequences): one root element, with comments,
// processing instructions and blanks around it, and a DOCTYPE before it
// that declares nothing (an internal subset is refused, so no entity is
// ever declared and no text can expand). Line ends are read as "\n" and
// blanks in attribute values as spaces, as XML asks; the five predefined
// entities and character references are resolved, and any other reference
// is an error, as are control characters and an attribute given twice.
#ifndef ZARN_CIMXML_XMLDOCUMENT_H
#define ZARN_CIMXML_XMLDOCUMENT_H

#include <cstddef>
#include <memory>
#include <string>

#include "zarn/cimxml/codec/XmlElement.h"

namespace ZARN {
namespace CimXml {

struct XmlError {
  // The elements nest deeper than allowed (the text may be well-formed).
  bool tooDeep = false;
  // What is wrong, for the log.
  std::string message;
  // The line of the text where it was found, from 1.
  std::size_t line = 0;
};

class XmlDocument {
 public:
  XmlDocument();
  ~XmlDocument();
  XmlDocument(const XmlDocument&) = delete;
  XmlDocument& operator=(const XmlDocument&) = delete;

  // Reads `text`. On failure returns false with `error` set, and the
  // document holds nothing.
  bool parse(const std::string& text, std::size_t maxDepth, XmlError* error);

  const XmlElement* root() const { return m_root; }

 private:
  friend class XmlTreeCheck;

  // The copy of the text, pugixml's tree over it and the elements.
  struct Parsed;

  std::unique_ptr<Parsed> m_parsed;
  const XmlElement* m_root = nullptr;
};

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_XMLDOCUMENT_H
