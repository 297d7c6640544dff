#include "zarn/cimxml/codec/XmlDocument.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "XmlPages.h"

namespace ZARN {
namespace CimXml {

namespace {

// What pugixml keeps of a document:
//   parse_cdata, parse_ws_pcdata  texts and CDATA sections as nodes, blank
//                                 texts too (a VALUE of one space is a
//                                 string of one space)
//   parse_embed_pcdata            an element's first text as its value, so
//                                 that a VALUE costs one node, not two
//   parse_eol                     line ends as "\n"
//   parse_wconv_attribute         blanks in attribute values as spaces, as
//                                 XML asks of CDATA attributes
//   parse_doctype                 the DOCTYPE, so that an internal subset
//                                 can be refused
//   parse_fragment                text beside the root element, so that it
//                                 can be refused (pugixml skips it otherwise)
// References are left for XmlTreeCheck: pugixml keeps one it cannot
// resolve as it stands, where XML calls the document not well-formed.
constexpr unsigned kOptions = pugi::parse_cdata | pugi::parse_ws_pcdata | pugi::parse_embed_pcdata |
                              pugi::parse_eol | pugi::parse_wconv_attribute | pugi::parse_doctype |
                              pugi::parse_fragment;

// Above this many attributes an element's names are sorted to find one
// given twice; below, each is compared with those before it.
constexpr std::size_t kSortAttributesAbove = 16;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// A character below the space that XML does not allow in a document.
bool isControl(char c) { return static_cast<unsigned char>(c) < 0x20 && !isBlank(c); }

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

// Where the first, read-only scan of a text or an attribute value stops:
// at its end, at a reference, at a character below the space other than
// the tab, and in a value at '<'. One lookup a character.
struct FirstScanStops {
  bool text[256];
  bool value[256];
};

constexpr FirstScanStops firstScanStops() {
  FirstScanStops s{};
  for (int c = 0; c < 256; ++c) {
    s.text[c] = c == '&' || (c < 0x20 && c != '\t');
    s.value[c] = s.text[c] || c == '<';
  }
  return s;
}

constexpr FirstScanStops kFirstScanStops = firstScanStops();

// Whether a DOCTYPE's text (what pugixml keeps of it: the name and what
// follows) has an internal subset.
bool declares(const char* doctype) {
  char quote = 0;
  for (const char* p = doctype; *p; ++p) {
    if (quote) {
      if (*p == quote) quote = 0;
    } else if (*p == '"' || *p == '\'') {
      quote = *p;
    } else if (*p == '[') {
      return true;
    }
  }
  return false;
}

}  // namespace

const char* XmlElement::attribute(const char* name) const {
  const pugi::xml_attribute a = pugi::xml_node(m_node).attribute(name);
  return a ? a.value() : nullptr;
}

std::string XmlElement::text() const {
  const pugi::xml_node node(m_node);
  std::string out(node.value());
  for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) out += c.value();
  }
  return out;
}

struct XmlDocument::Parsed {
  // A request of a few elements needs no block of them of its own. The
  // struct stays below the size glibc serves from its per-thread cache
  // (the constructor of XmlDocument asserts it): a larger block costs a
  // sweep of the heap's freed blocks.
  static constexpr std::size_t kFirstElements = 12;

  XmlElement* makeElement() {
    if (used < kFirstElements) return &first[used++];
    if (moreUsed == moreSize) {
      // Blocks double, so a large request takes few.
      moreSize = more.empty() ? 2 * kFirstElements : moreSize * 2;
      more.emplace_back(new XmlElement[moreSize]());
      moreUsed = 0;
    }
    return &more.back()[moreUsed++];
  }

  std::unique_ptr<char[]> text;
  pugi::xml_document tree;
  XmlElement first[kFirstElements];
  std::size_t used = 0;
  // Fixed blocks that never move, so that the elements can point at each
  // other.
  std::vector<std::unique_ptr<XmlElement[]>> more;
  std::size_t moreUsed = 0;
  std::size_t moreSize = 0;
};

// What XML asks and pugixml leaves unchecked, over the tree pugixml read:
// one root element and no text beside it, no internal subset, no attribute
// given twice, no control character, no reference but the predefined
// entities and character references (resolved here, where the text stands
// in the document's copy; a resolved reference is never longer than the
// reference). It also makes the elements of the request (XmlElement) and
// bounds their depth. It walks the tree without recursion, along the
// nodes' own links.
class XmlTreeCheck {
 public:
  XmlTreeCheck(XmlDocument& doc, const std::string& text, std::size_t maxDepth)
      : m_doc(doc), m_text(text), m_begin(doc.m_parsed->text.get()), m_maxDepth(maxDepth) {}

  bool run() {
    for (pugi::xml_node n = m_doc.m_parsed->tree.first_child(); n; n = n.next_sibling()) {
      switch (n.type()) {
        case pugi::node_element:
          if (m_doc.m_root) return fail("a second root element", n.name());
          if (!elements(n)) return false;
          break;
        case pugi::node_pcdata:
          if (!onlyBlanks(n.value())) return false;
          break;
        case pugi::node_cdata:
          return fail("a CDATA section outside the root element", n.value());
        case pugi::node_doctype:
          if (m_doc.m_root) return fail("a DOCTYPE that is not before the root element", n.value());
          if (declares(n.value())) return fail("a DOCTYPE with declarations", n.value());
          break;
        default:
          break;
      }
    }
    if (m_doc.m_root == nullptr) return failAtEnd("no root element");
    return true;
  }

  // After pugixml stopped at what is not well-formed: elements that nest
  // too deep before that point are refused as such, as they were read
  // first.
  bool afterSyntaxError(const pugi::xml_parse_result& result) {
    if (result.status == pugi::status_out_of_memory) throw std::bad_alloc();
    std::size_t depth = 0;
    const pugi::xml_node top = m_doc.m_parsed->tree;
    pugi::xml_node n = top.first_child();
    while (n) {
      if (n.type() == pugi::node_element) {
        if (depth == m_maxDepth) return tooDeepAt(n);
        if (n.first_child()) {
          n = n.first_child();
          ++depth;
          continue;
        }
      }
      while (n && !n.next_sibling()) {
        n = n.parent();
        if (n == top) n = pugi::xml_node();
        else --depth;
      }
      if (n) n = n.next_sibling();
    }
    m_offset = std::min(static_cast<std::size_t>(result.offset), m_text.size());
    return fail(result.description());
  }

  const std::string& message() const { return m_message; }
  bool tooDeep() const { return m_tooDeep; }
  // Line ends are LF, CR LF or CR alone, as XML reads them.
  std::size_t line() const {
    const std::size_t end = std::min(m_offset, m_text.size());
    std::size_t line = 1 + m_linesInto;
    for (std::size_t i = 0; i < end; ++i) {
      if (m_text[i] == '\n' || (m_text[i] == '\r' && (i + 1 == m_text.size() || m_text[i + 1] != '\n'))) ++line;
    }
    return line;
  }

  bool fail(const std::string& message) {
    m_message = message;
    return false;
  }

  // `at` stands in the document's copy of the text; `linesInto` line ends
  // were passed since it.
  bool fail(const std::string& message, const char* at, std::size_t linesInto = 0) {
    if (at >= m_begin && at <= m_begin + m_text.size()) m_offset = static_cast<std::size_t>(at - m_begin);
    m_linesInto = linesInto;
    return fail(message);
  }

  bool failAtEnd(const std::string& message) {
    m_offset = m_text.size();
    return fail(message);
  }

 private:
  bool tooDeepAt(const pugi::xml_node& n) {
    m_tooDeep = true;
    return fail("elements nest deeper than " + std::to_string(m_maxDepth) + " levels", n.name());
  }

  // The root element and everything in it.
  bool elements(const pugi::xml_node& top) {
    if (m_maxDepth == 0) return tooDeepAt(top);
    XmlElement* open = add(top, nullptr);
    if (open == nullptr) return false;
    std::size_t depth = 1;
    pugi::xml_node n = top.first_child();
    for (;;) {
      if (!n) {
        if (open->m_parent == nullptr) return true;
        n = pugi::xml_node(open->m_node).next_sibling();
        open = open->m_parent;
        --depth;
        continue;
      }
      switch (n.type()) {
        case pugi::node_element: {
          if (depth == m_maxDepth) return tooDeepAt(n);
          XmlElement* e = add(n, open);
          if (e == nullptr) return false;
          if (n.first_child()) {
            open = e;
            ++depth;
            n = n.first_child();
            continue;
          }
          break;
        }
        case pugi::node_pcdata:
          if (!resolve(n.value(), false)) return false;
          break;
        case pugi::node_cdata: {
          std::size_t lines = 0;
          for (const char* p = n.value(); *p; ++p) {
            if (*p == '\n') ++lines;
            else if (isControl(*p)) return fail("a control character in a CDATA section", n.value(), lines);
          }
          break;
        }
        default:
          break;
      }
      n = n.next_sibling();
    }
  }

  // The element of `n` under `parent` (the root when null), its attributes
  // and first text checked; null when they are not well-formed.
  XmlElement* add(const pugi::xml_node& n, XmlElement* parent) {
    if (!attributes(n) || !resolve(n.value(), false)) return nullptr;
    XmlElement* e = m_doc.m_parsed->makeElement();
    e->m_node = n.internal_object();
    e->m_name = n.name();
    e->m_parent = parent;
    if (parent == nullptr) {
      m_doc.m_root = e;
    } else {
      if (parent->m_lastChild) parent->m_lastChild->m_next = e;
      else parent->m_firstChild = e;
      parent->m_lastChild = e;
    }
    return e;
  }

  bool attributes(const pugi::xml_node& n) {
    const char* few[kSortAttributesAbove];
    std::vector<const char*> many;
    std::size_t count = 0;
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
      const char* name = a.name();
      if (count < kSortAttributesAbove) {
        for (std::size_t i = 0; i < count; ++i) {
          if (std::strcmp(few[i], name) == 0) return twice(name);
        }
        few[count] = name;
      } else {
        if (many.empty()) many.assign(few, few + count);
        many.push_back(name);
      }
      ++count;
      if (!resolve(a.value(), true)) return false;
    }
    if (many.empty()) return true;
    std::sort(many.begin(), many.end(), [](const char* x, const char* y) { return std::strcmp(x, y) < 0; });
    for (std::size_t i = 1; i < many.size(); ++i) {
      if (std::strcmp(many[i - 1], many[i]) == 0) return twice(std::max(many[i - 1], many[i]));
    }
    return true;
  }

  bool twice(const char* name) { return fail(std::string("attribute ") + name + " is given twice", name); }

  bool onlyBlanks(const char* text) {
    std::size_t lines = 0;
    for (const char* p = text; *p; ++p) {
      if (*p == '\n') ++lines;
      else if (!isBlank(*p))
        return fail(m_doc.m_root ? "text after the root element" : "text before the root element", text, lines);
    }
    return true;
  }

  // Resolves the references of a text or attribute value where it stands,
  // and refuses control characters and, in a value, '<'.
  bool resolve(const char* value, bool inAttribute) {
    // Most texts hold nothing to resolve or refuse and are read without
    // being written; pugixml's empty string, its own constant, is never
    // written at all.
    char* in = const_cast<char*>(value);
    const bool* stops = inAttribute ? kFirstScanStops.value : kFirstScanStops.text;
    while (!stops[static_cast<unsigned char>(*in)]) ++in;
    if (*in == '\0') return true;
    char* out = in;
    // A line end stops the scan above, so none was passed.
    std::size_t lines = 0;
    while (*in) {
      const char c = *in;
      if (c == '&') {
        if (!reference(in, out, value, lines)) return false;
        continue;
      }
      if (c == '\n') {
        ++lines;
      } else if (isControl(c)) {
        return fail(inAttribute ? "a control character in an attribute value" : "a control character in a text",
                    value, lines);
      } else if (c == '<' && inAttribute) {
        return fail("'<' in an attribute value", value, lines);
      }
      *out++ = *in++;
    }
    *out = '\0';
    return true;
  }

  // The reference at `in` ('&'), written at `out`; both move past it.
  bool reference(char*& in, char*& out, const char* value, std::size_t lines) {
    const char* semi = nullptr;
    for (const char* p = in + 1; *p && p - in <= 32; ++p) {
      if (*p == ';') {
        semi = p;
        break;
      }
    }
    if (semi == nullptr) return fail("'&' starts no reference", value, lines);
    const char* name = in + 1;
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
      if (digit == semi) return fail("a character reference without digits", value, lines);
      std::uint32_t c = 0;
      for (; digit < semi; ++digit) {
        int d;
        if (*digit >= '0' && *digit <= '9') d = *digit - '0';
        else if (hex && *digit >= 'a' && *digit <= 'f') d = *digit - 'a' + 10;
        else if (hex && *digit >= 'A' && *digit <= 'F') d = *digit - 'A' + 10;
        else return fail("a character reference with a wrong digit", value, lines);
        c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(d);
        if (c > 0x10FFFF) return fail("a character reference beyond Unicode", value, lines);
      }
      if (!isXmlChar(c)) return fail("a character reference to a character XML does not allow", value, lines);
      out = writeUtf8(out, c);
    } else {
      return fail("an unknown entity '&" + std::string(name, n) + ";'", value, lines);
    }
    in = const_cast<char*>(semi) + 1;
    return true;
  }

  XmlDocument& m_doc;
  const std::string& m_text;
  const char* const m_begin;
  const std::size_t m_maxDepth;
  bool m_tooDeep = false;
  std::string m_message;
  std::size_t m_offset = 0;
  std::size_t m_linesInto = 0;
};

XmlDocument::XmlDocument() {
  static_assert(sizeof(Parsed) <= 1024, "the tree and its first elements stay a small block");
}
XmlDocument::~XmlDocument() = default;

bool XmlDocument::parse(const std::string& text, std::size_t maxDepth, XmlError* error) {
  useXmlPages();
  m_root = nullptr;
  // Two NULs after the text: pugixml reads up to the first, and it takes
  // the buffer's last character for its own end mark, moving the offset of
  // an error found there one back; with a second one, an error at the end
  // of the text is reported there.
  const std::size_t size = text.size();
  m_parsed.reset(new Parsed);
  m_parsed->text.reset(new char[size + 2]);
  char* copy = m_parsed->text.get();
  std::memcpy(copy, text.data(), size);
  copy[size] = '\0';
  copy[size + 1] = '\0';
  XmlTreeCheck check(*this, text, maxDepth);
  bool ok;
  if (const void* nul = std::memchr(text.data(), '\0', size)) {
    // pugixml would take it for the end of the text.
    ok = check.fail("a NUL character", copy + (static_cast<const char*>(nul) - text.data()));
  } else {
    const pugi::xml_parse_result result =
        m_parsed->tree.load_buffer_inplace(copy, size + 2, kOptions, pugi::encoding_utf8);
    ok = result ? check.run() : check.afterSyntaxError(result);
  }
  if (ok) return true;
  m_root = nullptr;
  m_parsed.reset();
  error->tooDeep = check.tooDeep();
  error->message = check.message();
  error->line = check.line();
  return false;
}

}  // namespace CimXml
}  // namespace ZARN
