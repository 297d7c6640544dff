// A bound on how deeply the elements of a request nest, checked before the
// XML parser sees it: the parser (and freeing its tree) recurses once per
// level, so a small body of a million nested tags would exhaust a request
// thread's stack and end the host. The scan reads only what it must to
// count levels (tags, quoted attribute values, comments, CDATA sections,
// processing instructions); whether the text is well-formed is left to the
// parser.
#ifndef ZARN_CIMXML_XMLDEPTHGUARD_H
#define ZARN_CIMXML_XMLDEPTHGUARD_H

#include <cstddef>
#include <string>

namespace ZARN {
namespace CimXml {

// Whether no element of `text` lies deeper than `maxDepth` levels.
bool xmlDepthWithin(const std::string& text, std::size_t maxDepth);

}  // namespace CimXml
}  // namespace ZARN

#endif  // ZARN_CIMXML_XMLDEPTHGUARD_H
