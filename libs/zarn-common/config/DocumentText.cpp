// The text of an XML document as the stack's files are written: the XML
// library's own layout, with an escaper fast enough for the job store's
// values of several megabytes.
#include <tinyxml.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>
#include <string>

#include "zarn/configfile.h"

namespace {

// The text under construction, written into a buffer from its start. The
// buffer keeps its length from one document to the next: a string that grows
// first fills the new bytes, which for a text as long as the last would be a
// pass over megabytes for nothing.
class Output {
 public:
  explicit Output(std::string& buffer) : m_buffer(buffer) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void reserve(std::size_t size) {
    if (m_buffer.capacity() < size) m_buffer.reserve(size);
  }

  Output& operator+=(char c) {
    *room(1) = c;
    ++m_used;
    return *this;
  }
  Output& operator+=(const std::string& text) {
    append(text.data(), text.size());
    return *this;
  }
  template <std::size_t N>
  Output& operator+=(const char (&literal)[N]) {
    append(literal, N - 1);
    return *this;
  }

  // Markup and control characters as entities and character references, as
  // the XML library's encoder writes them, a double quote included.
  void appendEscaped(const std::string& text);
  // An attribute value: the same, except that double quotes are left as they
  // are. True when the value holds one (it must then go in single quotes).
  bool appendValue(const std::string& text);

  std::size_t size() const { return m_used; }
  char& at(std::size_t position) { return m_buffer[position]; }

  // The buffer holds exactly the text written.
  void finish() { m_buffer.resize(m_used); }

 private:
  char* room(std::size_t size) {
    if (m_buffer.size() - m_used < size) m_buffer.resize(m_used + size);
    return &m_buffer[m_used];
  }
  void append(const char* data, std::size_t size) {
    std::memcpy(room(size), data, size);
    m_used += size;
  }
  void appendEntity(unsigned char c);
  template <bool kValue>
  bool appendText(const std::string& text);

  std::string& m_buffer;
  std::size_t m_used = 0;
};

// Which bytes cannot stand for themselves: the markup characters and the
// control characters (which the parser would otherwise fold or refuse); a
// double quote too, except in a value, which then goes in single quotes.
template <bool kValue>
inline bool isSpecial(unsigned char c) {
  return c < 32 || c == '&' || c == '<' || c == '>' || c == '\'' || (!kValue && c == '"');
}

// Copies bytes from `p` to `out` up to the first that needs an escape and
// returns where that is (or `end`); `out` has room for all up to `end`. A
// double quote passed over in a value sets `quote`. Values run to megabytes,
// so whole blocks are tested and copied at once.
template <bool kValue>
const char* copyPlain(const char* p, const char* const end, char* out, bool& quote) {
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(31);
  const __m128i zero = _mm_setzero_si128();
  const __m128i one = _mm_set1_epi8(1);
  const __m128i ampOrApos = _mm_set1_epi8(0x27);  // '&' 0x26 and '\'' 0x27 differ in bit 0
  const __m128i notTwo = _mm_set1_epi8(static_cast<char>(0xFD));
  const __m128i ltOrGt = _mm_set1_epi8(0x3C);  // '<' 0x3C and '>' 0x3E differ in bit 1
  const __m128i dq = _mm_set1_epi8('"');
  __m128i quotes = zero;
  auto special = [&](__m128i v) {
    // Unsigned v <= 31: nothing is left after subtracting 31 with saturation.
    __m128i hit = _mm_cmpeq_epi8(_mm_subs_epu8(v, limit), zero);
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_or_si128(v, one), ampOrApos));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(_mm_and_si128(v, notTwo), ltOrGt));
    if (kValue) {
      quotes = _mm_or_si128(quotes, _mm_cmpeq_epi8(v, dq));
    } else {
      hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, dq));
    }
    return hit;
  };
  for (; end - p >= 64; p += 64, out += 64) {
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16));
    const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32));
    const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48));
    const __m128i hit =
        _mm_or_si128(_mm_or_si128(special(a), special(b)), _mm_or_si128(special(c), special(d)));
    if (_mm_movemask_epi8(hit) != 0) break;  // the loop below finds it
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 32), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 48), d);
  }
  // Every byte looked at belongs to the value, so a quote among them is a
  // quote of the value, wherever the copy stops.
  for (; end - p >= 16; p += 16, out += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Whole block: the bytes after an escape are written again afterwards.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    const int mask = _mm_movemask_epi8(special(v));
    if (mask != 0) {
      if (kValue && _mm_movemask_epi8(quotes) != 0) quote = true;
      return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
  }
  if (kValue && _mm_movemask_epi8(quotes) != 0) quote = true;
#endif
  for (; p != end; ++p, ++out) {
    const unsigned char c = static_cast<unsigned char>(*p);
    if (isSpecial<kValue>(c)) return p;
    if (kValue && c == '"') quote = true;
    *out = *p;
  }
  return end;
}

void Output::appendEntity(unsigned char c) {
  static const char kHex[] = "0123456789ABCDEF";
  switch (c) {
    case '&': *this += "&amp;"; break;
    case '<': *this += "&lt;"; break;
    case '>': *this += "&gt;"; break;
    case '"': *this += "&quot;"; break;
    case '\'': *this += "&apos;"; break;
    default: {
      const char reference[6] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 0xF], ';'};
      append(reference, sizeof reference);
    }
  }
}

template <bool kValue>
bool Output::appendText(const std::string& text) {
  bool quote = false;
  const char* p = text.data();
  const char* const end = p + text.size();
  for (;;) {
    char* out = room(static_cast<std::size_t>(end - p));
    const char* stop = copyPlain<kValue>(p, end, out, quote);
    m_used += static_cast<std::size_t>(stop - p);
    if (stop == end) return quote;
    appendEntity(static_cast<unsigned char>(*stop));
    p = stop + 1;
  }
}

void Output::appendEscaped(const std::string& text) { appendText<false>(text); }

bool Output::appendValue(const std::string& text) { return appendText<true>(text); }

// Lays the document out as the library's printer does (four-blank indent, a
// line break after each element, text-only elements on one line).
class DocumentWriter : public TiXmlVisitor {
 public:
  explicit DocumentWriter(Output& out) : m_out(out) {}

  bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* attribute) override {
    indent();
    m_out += '<';
    m_out += element.ValueTStr();
    for (; attribute != nullptr; attribute = attribute->Next()) {
      m_out += ' ';
      m_out.appendEscaped(attribute->NameTStr());
      // Like the library, a value that holds a double quote goes in single
      // quotes; unlike it, its double quotes then stay as they are, which
      // keeps JSON values readable and a third smaller. Escaped alike
      // otherwise, so the quotes are put in once the value is written.
      m_out += "=\"";
      const std::size_t open = m_out.size() - 1;
      const bool singleQuotes = m_out.appendValue(attribute->ValueStr());
      if (singleQuotes) m_out.at(open) = '\'';
      m_out += singleQuotes ? '\'' : '"';
    }
    const TiXmlNode* first = element.FirstChild();
    if (first == nullptr) {
      m_out += " />\n";
    } else {
      m_out += '>';
      if (first->ToText() != nullptr && element.LastChild() == first &&
          !first->ToText()->CDATA()) {
        m_simpleText = true;
      } else {
        m_out += '\n';
      }
    }
    ++m_depth;
    return true;
  }

  bool VisitExit(const TiXmlElement& element) override {
    --m_depth;
    if (element.FirstChild() == nullptr) return true;
    if (m_simpleText) {
      m_simpleText = false;
    } else {
      indent();
    }
    m_out += "</";
    m_out += element.ValueTStr();
    m_out += ">\n";
    return true;
  }

  bool Visit(const TiXmlText& text) override {
    if (text.CDATA()) {
      indent();
      m_out += "<![CDATA[";
      m_out += text.ValueTStr();
      m_out += "]]>\n";
    } else if (m_simpleText) {
      m_out.appendEscaped(text.ValueTStr());
    } else {
      indent();
      m_out.appendEscaped(text.ValueTStr());
      m_out += '\n';
    }
    return true;
  }

  // The library's layout, but its printer writes the values in double quotes
  // as they are: a value read without quotes (the parser allows that) holding
  // '&', or one in single quotes holding '"', made a file that no longer
  // parsed.
  bool Visit(const TiXmlDeclaration& declaration) override {
    indent();
    m_out += "<?xml ";
    pseudoAttribute("version", declaration.Version());
    pseudoAttribute("encoding", declaration.Encoding());
    pseudoAttribute("standalone", declaration.Standalone());
    m_out += "?>\n";
    return true;
  }

  bool Visit(const TiXmlComment& comment) override {
    indent();
    m_out += "<!--";
    m_out += comment.ValueTStr();
    m_out += "-->\n";
    return true;
  }

  bool Visit(const TiXmlUnknown& unknown) override {
    indent();
    m_out += '<';
    m_out += unknown.ValueTStr();
    m_out += ">\n";
    return true;
  }

 private:
  void pseudoAttribute(const char* name, const char* value) {
    if (value == nullptr || value[0] == '\0') return;
    m_out += name;
    m_out += "=\"";
    m_out.appendEscaped(value);
    m_out += "\" ";
  }

  void indent() {
    for (int level = 0; level < m_depth; ++level) m_out += "    ";
  }

  Output& m_out;
  int m_depth = 0;
  bool m_simpleText = false;
};

// An upper bound of the text's size, so that the text grows without copies.
std::size_t estimateSize(const TiXmlNode& node) {
  std::size_t size = node.ValueTStr().size() + 16;
  if (const TiXmlElement* element = node.ToElement()) {
    for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
      size += a->NameTStr().size() + a->ValueStr().size() + a->ValueStr().size() / 4 + 4;
    }
  }
  for (const TiXmlNode* child = node.FirstChild(); child != nullptr; child = child->NextSibling()) {
    size += estimateSize(*child);
  }
  return size;
}

}  // namespace

void configfile::documentText(const TiXmlDocument& document, std::string& text) {
  Output out(text);
  out.reserve(estimateSize(document));
  DocumentWriter writer(out);
  document.Accept(&writer);
  out.finish();
}

std::string configfile::documentText(const TiXmlDocument& document) {
  std::string text;
  documentText(document, text);
  return text;
}
