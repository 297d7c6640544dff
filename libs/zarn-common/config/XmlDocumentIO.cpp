// Reading and writing whole XML documents for the stack's configuration,
// description and registry files.
#include <fcntl.h>
#include <tinyxml.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "zarn/AtomicFile.h"
#include "zarn/configfile.h"

namespace {

// Which bytes cannot stand for themselves: the markup characters and the
// control characters (which the parser would otherwise fold or refuse). In a
// value enclosed in single quotes a double quote needs no escape.
inline bool isSpecial(unsigned char c, bool doubleQuote) {
  return c < 32 || c == '&' || c == '<' || c == '>' || c == '\'' || (doubleQuote && c == '"');
}

// The next byte that needs an escape, or `end`. The job store keeps values of
// several hundred kilobytes, so the scan looks at sixteen bytes at a time.
const char* findSpecial(const char* p, const char* end, bool doubleQuote) {
#if defined(__SSE2__)
  const __m128i limit = _mm_set1_epi8(31);
  const __m128i zero = _mm_setzero_si128();
  const __m128i amp = _mm_set1_epi8('&');
  const __m128i lt = _mm_set1_epi8('<');
  const __m128i gt = _mm_set1_epi8('>');
  const __m128i apos = _mm_set1_epi8('\'');
  const __m128i quot = _mm_set1_epi8(doubleQuote ? '"' : '&');
  for (; end - p >= 16; p += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // Unsigned v <= 31: nothing is left after subtracting 31 with saturation.
    __m128i hit = _mm_cmpeq_epi8(_mm_subs_epu8(v, limit), zero);
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, lt)));
    hit = _mm_or_si128(hit, _mm_or_si128(_mm_cmpeq_epi8(v, gt), _mm_cmpeq_epi8(v, apos)));
    hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, quot));
    const int mask = _mm_movemask_epi8(hit);
    if (mask != 0) return p + __builtin_ctz(static_cast<unsigned>(mask));
  }
#endif
  for (; p != end; ++p) {
    if (isSpecial(static_cast<unsigned char>(*p), doubleQuote)) return p;
  }
  return end;
}

// The entities and references of the XML library's own encoder; the library's
// byte-by-byte encoder alone would cost more than writing the file.
void appendEscaped(std::string& out, const std::string& text, bool doubleQuote = true) {
  static const char kHex[] = "0123456789ABCDEF";
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* p = findSpecial(run, end, doubleQuote); p != end;
       p = findSpecial(run, end, doubleQuote)) {
    out.append(run, static_cast<std::size_t>(p - run));
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (c) {
      case '&': out.append("&amp;", 5); break;
      case '<': out.append("&lt;", 4); break;
      case '>': out.append("&gt;", 4); break;
      case '"': out.append("&quot;", 6); break;
      case '\'': out.append("&apos;", 6); break;
      default: {
        const char reference[6] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 0xF], ';'};
        out.append(reference, sizeof reference);
      }
    }
    run = p + 1;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

// Lays the document out as the library's printer does (four-blank indent, a
// line break after each element, text-only elements on one line).
class DocumentWriter : public TiXmlVisitor {
 public:
  explicit DocumentWriter(std::string& out) : m_out(out) {}

  bool VisitEnter(const TiXmlElement& element, const TiXmlAttribute* attribute) override {
    indent();
    m_out += '<';
    m_out += element.ValueTStr();
    for (; attribute != nullptr; attribute = attribute->Next()) {
      m_out += ' ';
      appendEscaped(m_out, attribute->NameTStr());
      // Like the library, a value that holds a double quote goes in single
      // quotes; unlike it, its double quotes then stay as they are, which
      // keeps JSON values readable and a third smaller.
      const std::string& value = attribute->ValueStr();
      const bool singleQuotes = value.find('"') != std::string::npos;
      m_out += singleQuotes ? "='" : "=\"";
      appendEscaped(m_out, value, !singleQuotes);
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
      appendEscaped(m_out, text.ValueTStr());
    } else {
      indent();
      appendEscaped(m_out, text.ValueTStr());
      m_out += '\n';
    }
    return true;
  }

  bool Visit(const TiXmlDeclaration& declaration) override {
    indent();
    declaration.Print(nullptr, 0, &m_out);
    m_out += '\n';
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
  void indent() {
    for (int level = 0; level < m_depth; ++level) m_out += "    ";
  }

  std::string& m_out;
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

bool readAll(FILE* stream, std::string& bytes) {
  char buffer[65536];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, stream)) > 0;) bytes.append(buffer, got);
  return std::ferror(stream) == 0;
}

// How many bytes the XML library takes for one character in a document it
// reads as UTF-8, judging by the first byte alone.
std::size_t utf8Length(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 1;
}

// A document the XML library takes for UTF-8 (an XML declaration without an
// encoding or naming UTF-8, or a byte-order mark) is read a character at a
// time. A lead byte without its continuation bytes then swallows the bytes
// after it: an entity that follows is not decoded, a closing quote is lost
// and the rest of the file no longer parses. Values are bytes (the job store
// keeps whatever a client sent), so such a file is read a byte at a time.
bool wholeUtf8Sequences(const std::string& bytes) {
  const std::size_t size = bytes.size();
  for (std::size_t i = 0; i < size;) {
    const std::size_t length = utf8Length(static_cast<unsigned char>(bytes[i]));
    if (length > size - i) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
      if (next < 0x80 || next > 0xBF) return false;
    }
    i += length;
  }
  return true;
}

// Reads the document a byte at a time, as the library reads one without an
// encoding of its own; a byte-order mark, which only a UTF-8 read skips, is
// left out first.
bool loadByteWise(const std::string& bytes, TiXmlDocument& document, std::string& error) {
  static const char kByteOrderMark[] = "\xEF\xBB\xBF";
  std::size_t start = bytes.compare(0, 3, kByteOrderMark) == 0 ? 3 : 0;
  FILE* memory = fmemopen(const_cast<char*>(bytes.data() + start), bytes.size() - start, "rb");
  if (memory == nullptr) {
    error = std::strerror(errno);
    return false;
  }
  const bool parsed = document.LoadFile(memory, TIXML_ENCODING_LEGACY);
  if (!parsed) error = document.ErrorDesc();
  std::fclose(memory);
  return parsed;
}

}  // namespace

bool configfile::readDocument(const std::string& path, TiXmlDocument& document,
                              std::string& error, struct stat* opened) {
  document.Clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat status;
  if (fstat(fd, &status) != 0) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  // A directory or a device would hand the parser a meaningless length.
  if (!S_ISREG(status.st_mode)) {
    error = S_ISDIR(status.st_mode) ? std::strerror(EISDIR) : "not a regular file";
    close(fd);
    return false;
  }
  FILE* stream = fdopen(fd, "rb");
  if (stream == nullptr) {
    error = std::strerror(errno);
    close(fd);
    return false;
  }
  bool parsed = false;
  try {
    std::string bytes;
    if (!readAll(stream, bytes)) {
      error = std::strerror(errno);
    } else if (wholeUtf8Sequences(bytes)) {
      std::rewind(stream);
      parsed = document.LoadFile(stream);
      if (!parsed) error = document.ErrorDesc();
    } else {
      parsed = loadByteWise(bytes, document, error);
    }
  } catch (const std::bad_alloc&) {
    document.Clear();
    error = "out of memory";
  }
  std::fclose(stream);
  if (parsed && opened != nullptr) *opened = status;
  return parsed;
}

void configfile::documentText(const TiXmlDocument& document, std::string& text) {
  text.clear();
  text.reserve(estimateSize(document));
  DocumentWriter writer(text);
  document.Accept(&writer);
}

std::string configfile::documentText(const TiXmlDocument& document) {
  std::string text;
  documentText(document, text);
  return text;
}

bool configfile::writeDocument(const std::string& path, const TiXmlDocument& document,
                               std::string& error, struct stat* written, std::string* buffer) {
  ZARN::AtomicWriteResult result;
  try {
    std::string local;
    std::string& text = buffer != nullptr ? *buffer : local;
    documentText(document, text);
    result = ZARN::writeFileAtomically(path, text);
  } catch (const std::bad_alloc&) {
    error = "out of memory";
    return false;
  }
  if (!result.ok) {
    error = result.error;
    return false;
  }
  if (written != nullptr) *written = result.written;
  return true;
}
