#include "zarn/cimxml/codec/XmlDocument.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace ZARN {
namespace CimXml {

const char* XmlElement::attribute(const char* name) const {
  for (const Attribute* a = m_firstAttribute; a; a = a->next) {
    if (std::strcmp(a->name, name) == 0) return a->value;
  }
  return nullptr;
}

std::string XmlElement::text() const {
  if (m_firstText == nullptr) return std::string();
  if (m_firstText->next == nullptr) return std::string(m_firstText->data, m_firstText->size);
  std::string out;
  for (const Text* t = m_firstText; t; t = t->next) out.append(t->data, t->size);
  return out;
}

template <typename T>
T* XmlDocument::Pool<T>::make() {
  if (m_used == m_size) {
    // Blocks double, so a small request takes one and a large one few.
    m_size = m_blocks.empty() ? 16 : m_size * 2;
    m_blocks.emplace_back(new T[m_size]());
    m_used = 0;
  }
  return &m_blocks.back()[m_used++];
}

namespace {

// Appends `node` to the list that runs from `first` to `last` through the
// nodes' `next` member.
template <typename Node, typename Link>
void append(Link& first, Node*& last, Node* node, Link Node::*next) {
  if (last) last->*next = node;
  else first = node;
  last = node;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A character below the space that XML does not allow in a document.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 && !isBlank(c); }

bool isNameStart(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':' || u >= 0x80;
}

bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

bool isXmlChar(std::uint32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

char* writeUtf8(char* out, std::uint32_t c) {
  if (c < 0x80) {
    *out++ = static_cast<char>(c);
  } else if (c < 0x800) {
    *out++ = static_cast<char>(0xC0 | (c >> 6));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (c >> 12));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (c >> 18));
    *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

}  // namespace

// Reads the document's copy of the text from front to back. Decoded text
// is never longer than what it was read from, so it is written over the
// part already read: `m_at` always stands where it would in the original,
// which gives the line of an error.
class XmlParser {
 public:
  XmlParser(XmlDocument& doc, char* text, std::size_t size, std::size_t maxDepth)
      : m_doc(doc), m_begin(text), m_at(text), m_end(text + size), m_maxDepth(maxDepth) {}

  bool run() {
    if (m_end - m_at >= 3 && std::memcmp(m_at, "\xEF\xBB\xBF", 3) == 0) m_at += 3;
    while (m_at < m_end) {
      if (*m_at != '<') {
        if (!text()) return false;
      } else if (startsWith("</")) {
        if (!endTag()) return false;
      } else if (startsWith("<!--")) {
        if (!skipPast(4, "-->", "a comment is not closed")) return false;
      } else if (startsWith("<![CDATA[")) {
        if (!cdata()) return false;
      } else if (startsWith("<?")) {
        if (!skipPast(2, "?>", "a processing instruction is not closed")) return false;
      } else if (startsWith("<!DOCTYPE")) {
        if (!doctype()) return false;
      } else if (startsWith("<!")) {
        return fail("unknown markup");
      } else if (!startTag()) {
        return false;
      }
    }
    if (m_open) return fail("<" + std::string(m_open->m_name, m_open->m_nameSize) + "> is not closed");
    if (m_doc.m_root == nullptr) return fail("no root element");
    return true;
  }

  const std::string& message() const { return m_message; }
  bool tooDeep() const { return m_tooDeep; }
  std::size_t offset() const { return static_cast<std::size_t>(m_at - m_begin); }

 private:
  bool startsWith(const char* s) const {
    const std::size_t n = std::strlen(s);
    return static_cast<std::size_t>(m_end - m_at) >= n && std::memcmp(m_at, s, n) == 0;
  }

  bool fail(const std::string& message) {
    m_message = message;
    return false;
  }

  bool skipBlanks() {
    const char* from = m_at;
    while (m_at < m_end && isBlank(*m_at)) ++m_at;
    return m_at != from;
  }

  // Past `skip` characters, then past the next `terminator`.
  bool skipPast(std::size_t skip, const char* terminator, const char* unclosed) {
    const char* found = find(m_at + skip, terminator);
    if (found == nullptr) return fail(unclosed);
    m_at = const_cast<char*>(found) + std::strlen(terminator);
    return true;
  }

  const char* find(const char* from, const char* what) const {
    const std::size_t n = std::strlen(what);
    for (const char* p = from; static_cast<std::size_t>(m_end - p) >= n; ++p) {
      p = static_cast<const char*>(std::memchr(p, what[0], static_cast<std::size_t>(m_end - p)));
      if (p == nullptr || static_cast<std::size_t>(m_end - p) < n) return nullptr;
      if (std::memcmp(p, what, n) == 0) return p;
    }
    return nullptr;
  }

  // A reference at m_at ('&'), written at `out`.
  bool reference(char*& out) {
    const char* semi = nullptr;
    for (const char* p = m_at + 1; p < m_end && p - m_at <= 32; ++p) {
      if (*p == ';') {
        semi = p;
        break;
      }
    }
    if (semi == nullptr) return fail("'&' starts no reference");
    const char* name = m_at + 1;
    const std::size_t n = static_cast<std::size_t>(semi - name);
    auto is = [&](const char* s) { return std::strlen(s) == n && std::memcmp(name, s, n) == 0; };
    if (is("lt")) {
      *out++ = '<';
    } else if (is("gt")) {
      *out++ = '>';
    } else if (is("amp")) {
      *out++ = '&';
    } else if (is("quot")) {
      *out++ = '"';
    } else if (is("apos")) {
      *out++ = '\'';
    } else if (n >= 2 && name[0] == '#') {
      const bool hex = name[1] == 'x';
      const char* digit = name + (hex ? 2 : 1);
      if (digit == semi) return fail("a character reference without digits");
      std::uint32_t c = 0;
      for (; digit < semi; ++digit) {
        int d;
        if (*digit >= '0' && *digit <= '9') d = *digit - '0';
        else if (hex && *digit >= 'a' && *digit <= 'f') d = *digit - 'a' + 10;
        else if (hex && *digit >= 'A' && *digit <= 'F') d = *digit - 'A' + 10;
        else return fail("a character reference with a wrong digit");
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        if (c > 0x10FFFF) return fail("a character reference beyond Unicode");
      }
      if (!isXmlChar(c)) return fail("a character reference to a character XML does not allow");
      out = writeUtf8(out, c);
    } else {
      return fail("an unknown entity '&" + std::string(name, n) + ";'");
    }
    m_at = const_cast<char*>(semi) + 1;
    return true;
  }

  void addText(const char* data, std::size_t size) {
    if (size == 0) return;
    XmlElement::Text* t = m_doc.m_texts.make();
    t->data = data;
    t->size = size;
    append(m_open->m_firstText, m_open->m_lastText, t, &XmlElement::Text::next);
  }

  // The character at m_at, to `out`: a line end (CR LF or CR alone, before
  // `limit`) as "\n", a control character refused.
  bool copyCharacter(char*& out, const char* limit, const char* where) {
    if (*m_at == '\r') {
      *out++ = '\n';
      ++m_at;
      if (m_at < limit && *m_at == '\n') ++m_at;
      return true;
    }
    if (isControl(*m_at)) return fail(std::string("a control character in ") + where);
    *out++ = *m_at++;
    return true;
  }

  // Character data up to the next '<'.
  bool text() {
    if (m_open == nullptr) {
      while (m_at < m_end && isBlank(*m_at)) ++m_at;
      if (m_at < m_end && *m_at != '<')
        return fail(m_doc.m_root ? "text after the root element" : "text before the root element");
      return true;
    }
    char* out = m_at;
    const char* start = out;
    while (m_at < m_end && *m_at != '<') {
      if (*m_at == '&') {
        if (!reference(out)) return false;
      } else if (!copyCharacter(out, m_end, "a text")) {
        return false;
      }
    }
    addText(start, static_cast<std::size_t>(out - start));
    return true;
  }

  bool cdata() {
    if (m_open == nullptr) return fail("a CDATA section outside the root element");
    m_at += 9;
    const char* close = find(m_at, "]]>");
    if (close == nullptr) return fail("a CDATA section is not closed");
    char* out = m_at;
    const char* start = out;
    while (m_at < close) {
      if (!copyCharacter(out, close, "a CDATA section")) return false;
    }
    addText(start, static_cast<std::size_t>(out - start));
    m_at += 3;
    return true;
  }

  // A DOCTYPE before the root, without an internal subset.
  bool doctype() {
    if (m_open || m_doc.m_root) return fail("a DOCTYPE that is not before the root element");
    char quote = 0;
    for (m_at += 9; m_at < m_end; ++m_at) {
      if (quote) {
        if (*m_at == quote) quote = 0;
      } else if (*m_at == '"' || *m_at == '\'') {
        quote = *m_at;
      } else if (*m_at == '[') {
        return fail("a DOCTYPE with declarations");
      } else if (*m_at == '>') {
        ++m_at;
        return true;
      }
    }
    return fail("a DOCTYPE is not closed");
  }

  // A name at m_at; returns its end, or null when there is none.
  char* name() {
    if (m_at >= m_end || !isNameStart(*m_at)) return nullptr;
    while (m_at < m_end && isNameChar(*m_at)) ++m_at;
    return m_at;
  }

  bool startTag() {
    if (m_open == nullptr && m_doc.m_root) return fail("a second root element");
    if (m_depth == m_maxDepth) {
      m_tooDeep = true;
      return fail("elements nest deeper than " + std::to_string(m_maxDepth) + " levels");
    }
    ++m_at;
    char* tagName = m_at;
    char* tagNameEnd = name();
    if (tagNameEnd == nullptr) return fail("'<' starts no tag");
    XmlElement* e = m_doc.m_elements.make();
    e->m_name = tagName;
    e->m_nameSize = static_cast<std::size_t>(tagNameEnd - tagName);
    e->m_parent = m_open;
    if (m_open) append(m_open->m_firstChild, m_open->m_lastChild, e, &XmlElement::m_next);
    else m_doc.m_root = e;
    bool empty = false;
    for (;;) {
      const bool blanks = skipBlanks();
      if (m_at >= m_end) return fail("<" + std::string(tagName, e->m_nameSize) + " is not closed");
      if (*m_at == '>') {
        ++m_at;
        break;
      }
      if (*m_at == '/') {
        if (m_at + 1 >= m_end || m_at[1] != '>') return fail("'/' inside a tag");
        m_at += 2;
        empty = true;
        break;
      }
      if (!blanks) return fail("attributes without blanks between them");
      if (!attribute(e)) return false;
    }
    // What stood after the name has been read by now.
    *tagNameEnd = '\0';
    if (!empty) {
      m_open = e;
      ++m_depth;
    }
    return true;
  }

  bool attribute(XmlElement* e) {
    char* attrName = m_at;
    char* attrNameEnd = name();
    if (attrNameEnd == nullptr) return fail("a wrong attribute name in <" + std::string(e->m_name, e->m_nameSize) + ">");
    skipBlanks();
    if (m_at >= m_end || *m_at != '=') return fail("an attribute without a value");
    ++m_at;
    skipBlanks();
    if (m_at >= m_end || (*m_at != '"' && *m_at != '\'')) return fail("an attribute value without quotes");
    const char quote = *m_at++;
    char* out = m_at;
    const char* value = out;
    while (m_at < m_end && *m_at != quote) {
      if (*m_at == '<') return fail("'<' in an attribute value");
      if (*m_at == '&') {
        if (!reference(out)) return false;
      } else if (*m_at == '\r') {
        *out++ = ' ';
        ++m_at;
        if (m_at < m_end && *m_at == '\n') ++m_at;
      } else if (*m_at == '\n' || *m_at == '\t') {
        *out++ = ' ';
        ++m_at;
      } else if (isControl(*m_at)) {
        return fail("a control character in an attribute value");
      } else {
        *out++ = *m_at++;
      }
    }
    if (m_at >= m_end) return fail("an attribute value is not closed");
    ++m_at;
    *out = '\0';
    *attrNameEnd = '\0';
    if (e->attribute(attrName) != nullptr) return fail(std::string("attribute ") + attrName + " is given twice");
    XmlElement::Attribute* a = m_doc.m_attributes.make();
    a->name = attrName;
    a->value = value;
    append(e->m_firstAttribute, e->m_lastAttribute, a, &XmlElement::Attribute::next);
    return true;
  }

  bool endTag() {
    m_at += 2;
    const char* tagName = m_at;
    const char* tagNameEnd = name();
    if (tagNameEnd == nullptr) return fail("'</' starts no end tag");
    const std::size_t n = static_cast<std::size_t>(tagNameEnd - tagName);
    if (m_open == nullptr) return fail("</" + std::string(tagName, n) + "> closes nothing");
    if (n != m_open->m_nameSize || std::memcmp(tagName, m_open->m_name, n) != 0)
      return fail("</" + std::string(tagName, n) + "> closes <" + m_open->m_name + ">");
    skipBlanks();
    if (m_at >= m_end || *m_at != '>') return fail("an end tag is not closed");
    ++m_at;
    m_open = m_open->m_parent;
    --m_depth;
    return true;
  }

  XmlDocument& m_doc;
  const char* m_begin;
  char* m_at;
  char* const m_end;
  const std::size_t m_maxDepth;
  std::size_t m_depth = 0;
  XmlElement* m_open = nullptr;
  bool m_tooDeep = false;
  std::string m_message;
};

XmlDocument::XmlDocument() = default;
XmlDocument::~XmlDocument() = default;

bool XmlDocument::parse(const std::string& text, std::size_t maxDepth, XmlError* error) {
  m_text.reset(new char[text.size() + 1]);
  std::memcpy(m_text.get(), text.data(), text.size());
  m_text[text.size()] = '\0';
  m_root = nullptr;
  m_elements = Pool<XmlElement>();
  m_attributes = Pool<XmlElement::Attribute>();
  m_texts = Pool<XmlElement::Text>();
  XmlParser parser(*this, m_text.get(), text.size(), maxDepth);
  if (parser.run()) return true;
  m_root = nullptr;
  error->tooDeep = parser.tooDeep();
  error->message = parser.message();
  const std::size_t at = std::min(parser.offset(), text.size());
  error->line = 1 + static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(at), '\n'));
  return false;
}

}  // namespace CimXml
}  // namespace ZARN
