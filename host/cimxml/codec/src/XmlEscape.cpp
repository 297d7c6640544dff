/*
 * Escapes a string for XML character data or for an attribute value and appends the result to the
 * caller's string. Both entry points share append(), which copies plain ASCII in runs, passes on
 * the multi-byte characters that sequenceLength() accepts and puts kReplacement where a byte
 * cannot stand in XML. Bad input gives replacements, not an error.
 */
#include "zarn/cimxml/codec/XmlEscape.h"

namespace ZARN {
namespace CimXml {

namespace {

const char kReplacement[] = "\xEF\xBF\xBD";

// Length of the well-formed UTF-8 sequence at text[i] (1 to 4), or 0.
std::string::size_type sequenceLength(const std::string& text, std::string::size_type i) {
  const unsigned char c = static_cast<unsigned char>(text[i]);
  std::string::size_type n;
  unsigned cp;
  // ASCII gives 0 here as well, so callers pass only the position of a byte from 0x80 up.
  if (c < 0xC2) return 0;  // continuation bytes and overlong two-byte forms
  if (c < 0xE0) {
    n = 2;
    cp = c & 0x1F;
  } else if (c < 0xF0) {
    n = 3;
    cp = c & 0x0F;
  } else if (c < 0xF5) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  if (i + n > text.size()) return 0;
  for (std::string::size_type k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(text[i + k]);
    if ((d & 0xC0) != 0x80) return 0;
    cp = (cp << 6) | (d & 0x3F);
  }
  // The lead byte alone does not rule these out: E0 80 AF decodes to 0x2F, which must not take
  // three bytes. XML 1.0 excludes 0xFFFE and 0xFFFF.
  const bool overlong = (n == 3 && cp < 0x800) || (n == 4 && cp < 0x10000);
  const bool surrogate = cp >= 0xD800 && cp <= 0xDFFF;
  if (overlong || surrogate || cp > 0x10FFFF || cp == 0xFFFE || cp == 0xFFFF) return 0;
  return n;
}

void append(std::string& out, const std::string& text, bool attribute) {
  out.reserve(out.size() + text.size());
  std::string::size_type i = 0;
  while (i < text.size()) {
    // Plain ASCII runs are the common case; copy them in one go.
    std::string::size_type j = i;
    while (j < text.size()) {
      const unsigned char c = static_cast<unsigned char>(text[j]);
      if (c >= 0x80 || c < 0x20 || c == '&' || c == '<' || c == '>' || c == '"') break;
      ++j;
    }
    out.append(text, i, j - i);
    i = j;
    if (i >= text.size()) break;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::string::size_type n = sequenceLength(text, i);
      if (n == 0) {
        out += kReplacement;
        // Skipping a single byte keeps a valid character that follows a broken sequence: E2 82 41
        // gives two replacements, then "A".
        ++i;
      } else {
        out.append(text, i, n);
        i += n;
      }
      continue;
    }
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"':
        if (attribute)
          out += "&quot;";
        else
          out += '"';
        break;
      // Parsers turn a raw CR into LF in text too, so both modes escape it.
      case '\r': out += "&#13;"; break;
      case '\n':
        // Attribute normalization would turn a raw line feed or tab into a space.
        if (attribute)
          out += "&#10;";
        else
          out += '\n';
        break;
      case '\t':
        if (attribute)
          out += "&#9;";
        else
          out += '\t';
        break;
      // Control characters below 0x20 other than tab, LF and CR; XML 1.0 forbids them even as
      // references.
      default: out += kReplacement; break;
    }
    ++i;
  }
}

}  // namespace

void appendXmlText(std::string& out, const std::string& text) { append(out, text, false); }

void appendXmlAttribute(std::string& out, const std::string& text) { append(out, text, true); }

}  // namespace CimXml
}  // namespace ZARN
