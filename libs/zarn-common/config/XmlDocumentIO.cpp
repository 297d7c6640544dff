// Reading and writing whole XML documents for the stack's configuration,
// description and registry files.
#include <fcntl.h>
#include <tinyxml.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "zarn/AtomicFile.h"
#include "zarn/configfile.h"

namespace {

// Bytes that cannot stand for themselves in attribute values and text: the
// five markup characters and the control characters, which the parser would
// otherwise fold or refuse.
struct EscapeTable {
  bool special[256];
  constexpr EscapeTable() : special() {
    for (int c = 0; c < 32; ++c) special[c] = true;
    special[static_cast<unsigned char>('&')] = true;
    special[static_cast<unsigned char>('<')] = true;
    special[static_cast<unsigned char>('>')] = true;
    special[static_cast<unsigned char>('"')] = true;
    special[static_cast<unsigned char>('\'')] = true;
  }
};
constexpr EscapeTable kEscape;

// The same entities and character references as the XML library's own
// encoder, but copied in runs: the job store keeps values of several hundred
// kilobytes, and the library's byte-by-byte encoder alone costs more than
// writing the file to disk.
void appendEscaped(std::string& out, const std::string& text) {
  static const char kHex[] = "0123456789ABCDEF";
  const char* run = text.data();
  const char* const end = run + text.size();
  for (const char* p = run; p != end; ++p) {
    unsigned char c = static_cast<unsigned char>(*p);
    if (!kEscape.special[c]) continue;
    out.append(run, static_cast<std::size_t>(p - run));
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: {
        char reference[6] = {'&', '#', 'x', kHex[c >> 4], kHex[c & 0xF], ';'};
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
      // Like the library: single quotes around a value that holds a double one.
      const char quote = attribute->ValueStr().find('"') == std::string::npos ? '"' : '\'';
      m_out += '=';
      m_out += quote;
      appendEscaped(m_out, attribute->ValueStr());
      m_out += quote;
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
    parsed = document.LoadFile(stream);
    if (!parsed) error = document.ErrorDesc();
  } catch (const std::bad_alloc&) {
    document.Clear();
    error = "out of memory";
  }
  std::fclose(stream);
  if (parsed && opened != nullptr) *opened = status;
  return parsed;
}

std::string configfile::documentText(const TiXmlDocument& document) {
  std::string text;
  text.reserve(estimateSize(document));
  DocumentWriter writer(text);
  document.Accept(&writer);
  return text;
}

bool configfile::writeDocument(const std::string& path, const TiXmlDocument& document,
                               std::string& error, struct stat* written) {
  ZARN::AtomicWriteResult result;
  try {
    result = ZARN::writeFileAtomically(path, documentText(document));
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
