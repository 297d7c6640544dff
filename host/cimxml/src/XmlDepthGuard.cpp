/*
 * Scans raw XML text once and tells whether its elements nest too deep, without building a tree.
 * Comments, CDATA sections, processing instructions and declarations are jumped over, so a '<' in
 * them does not count. It does not check that the text is well formed.
 */
#include "zarn/cimxml/XmlDepthGuard.h"

namespace ZARN {
namespace CimXml {

bool xmlDepthWithin(const std::string& text, std::size_t maxDepth) {
  std::size_t depth = 0;
  std::string::size_type i = 0;
  const std::string::size_type n = text.size();
  auto skipPast = [&](const char* terminator) {
    const std::string::size_type end = text.find(terminator, i);
    // An unclosed construct moves i to the end, which ends the scan.
    i = end == std::string::npos ? n : end + std::char_traits<char>::length(terminator);
  };
  while (i < n) {
    i = text.find('<', i);
    if (i == std::string::npos) break;
    // The longer openings are tested before "<!", which would match comments and CDATA too and
    // stop at the first '>'.
    if (text.compare(i, 4, "<!--") == 0) {
      i += 4;
      skipPast("-->");
    } else if (text.compare(i, 9, "<![CDATA[") == 0) {
      i += 9;
      skipPast("]]>");
    } else if (text.compare(i, 2, "<?") == 0) {
      i += 2;
      skipPast("?>");
    } else if (text.compare(i, 2, "<!") == 0 || text.compare(i, 2, "</") == 0) {
      // The test for zero keeps a stray end tag from wrapping the unsigned counter.
      if (text[i + 1] == '/' && depth > 0) --depth;
      i += 2;
      skipPast(">");
    } else {
      // A start tag: find its end outside quoted attribute values.
      char quote = 0;
      char last = 0;
      ++i;
      for (; i < n; ++i) {
        const char c = text[i];
        if (quote) {
          if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
          quote = c;
        } else if (c == '>') {
          break;
        }
        // Remembers the last character that is neither blank nor inside quotes. In <a b="/"> that
        // is the closing quote, so the slash does not make the tag self-closing.
        if (!quote && c != ' ' && c != '\t' && c != '\r' && c != '\n') last = c;
      }
      const bool selfClosing = last == '/';
      ++i;
      // An empty element adds no level: <a><b/></a> reaches depth 1.
      if (!selfClosing && ++depth > maxDepth) return false;
    }
  }
  return true;
}

}  // namespace CimXml
}  // namespace ZARN
