/*
 * Converts object paths between text and ObjectPath. Parsing is a single left-to-right pass over
 * host, namespace, class name and keys, where each step moves a shared cursor past what it
 * accepted and the first failure stops the chain with its reason. Formatting is the reverse and
 * restores the quotes and escapes that parsing removed. Character classes are tested by hand on
 * ASCII ranges, so the result does not depend on the locale.
 */
#include "invoke_method/ObjectPath.h"

#include <cstddef>

namespace ZARN {
namespace Invoke {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHexDigit(char c) {
  return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// Bytes of multi-byte UTF-8 characters count as name characters; the sequences themselves are not
// validated. The cast matters where char is signed, since such bytes are negative there.
bool isHigh(char c) { return static_cast<unsigned char>(c) >= 0x80; }

bool isNameStart(char c) { return isLetter(c) || c == '_' || isHigh(c); }
bool isNameChar(char c) { return isNameStart(c) || isDigit(c); }
bool isNamespaceChar(char c) { return isNameChar(c) || c == '-' || c == '.'; }

// Bytes that no XML 1.0 document can carry, not even as a reference.
bool isForbiddenControl(char c) {
  // Unsigned, so that a byte such as 0xC3 is 195 and not a negative number below 0x20.
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

// Folds ASCII letters only; other bytes must be identical.
bool equalsIgnoreCase(const std::string& a, const char* b) {
  std::size_t i = 0;
  for (; i < a.size() && b[i] != '\0'; ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  // Both must end together, otherwise "TRU" would equal "TRUE".
  return i == a.size() && b[i] == '\0';
}

// Integer (decimal or 0x hex) or real in the MOF literal forms.
bool isNumeric(const std::string& token) {
  // A sign may precede either form. "0x1F", "-5", ".5", "1." and "1e3" pass; "0x", "." and "1e" do
  // not.
  std::size_t i = 0, n = token.size();
  if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
  if (i + 1 < n && token[i] == '0' && (token[i + 1] == 'x' || token[i + 1] == 'X')) {
    i += 2;
    if (i == n) return false;
    for (; i < n; ++i)
      if (!isHexDigit(token[i])) return false;
    return true;
  }
  // Counts digits on both sides of the point, so one side may be empty but not both.
  std::size_t digits = 0;
  for (; i < n && isDigit(token[i]); ++i) ++digits;
  if (i < n && token[i] == '.') {
    ++i;
    for (; i < n && isDigit(token[i]); ++i) ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (token[i] == 'e' || token[i] == 'E')) {
    ++i;
    if (i < n && (token[i] == '+' || token[i] == '-')) ++i;
    std::size_t exponent = 0;
    for (; i < n && isDigit(token[i]); ++i) ++exponent;
    if (exponent == 0) return false;
  }
  // Anything left over, as in "12ab", makes it no number.
  return i == n;
}

// Accepts a name or a bracketed address, each with an optional port. portStart stays npos when no
// port is given.
bool isValidHost(const std::string& host) {
  if (host.empty()) return false;
  std::size_t portStart = std::string::npos;
  if (host[0] == '[') {
    std::size_t close = host.find(']');
    // For "[::1]:5989", close is 4, the colon is at 5 and the port starts at 6. A close of 1 means
    // empty brackets.
    if (close == std::string::npos || close == 1) return false;
    for (std::size_t i = 1; i < close; ++i)
      if (!isHexDigit(host[i]) && host[i] != ':' && host[i] != '.') return false;
    if (close + 1 < host.size()) {
      if (host[close + 1] != ':') return false;
      portStart = close + 2;
    }
  } else {
    // The first colon ends the name; a second one falls into the port and fails the digit test
    // there.
    std::size_t colon = host.find(':');
    std::size_t nameEnd = colon == std::string::npos ? host.size() : colon;
    if (nameEnd == 0) return false;
    for (std::size_t i = 0; i < nameEnd; ++i)
      if (!isLetter(host[i]) && !isDigit(host[i]) && host[i] != '-' && host[i] != '.' &&
          host[i] != '_')
        return false;
    if (colon != std::string::npos) portStart = colon + 1;
  }
  if (portStart == std::string::npos) return true;
  std::size_t length = host.size() - portStart;
  // Five digits give at most 99999, so the sum cannot overflow before the range check. "host:" has
  // length 0 and is refused.
  if (length == 0 || length > 5) return false;
  unsigned long port = 0;
  for (std::size_t i = portStart; i < host.size(); ++i) {
    if (!isDigit(host[i])) return false;
    port = port * 10 + static_cast<unsigned long>(host[i] - '0');
  }
  return port >= 1 && port <= 65535;
}

// Recursive-descent parser for one path. The characters from m_pos up to m_end are still to be
// read, and m_end already excludes trailing blanks.
class Parser {
 public:
  // Trimming moves the two bounds and leaves the text alone, so positions in error messages count
  // from the start of what was typed.
  Parser(const std::string& text, std::string& error) : m_text(text), m_error(error) {
    m_pos = 0;
    m_end = text.size();
    while (m_pos < m_end && isBlank(text[m_pos])) ++m_pos;
    while (m_end > m_pos && isBlank(text[m_end - 1])) --m_end;
  }

  bool parse(ObjectPath& path) {
    path = ObjectPath();
    if (m_pos == m_end) return fail("the object path is empty");
    // The order is that of the text, since each step starts where the previous one left m_pos. A
    // failure can leave the path partly filled.
    return parseHost(path) && parseNamespace(path) && parseClassName(path) && parseKeys(path);
  }

 private:
  bool fail(const std::string& reason) {
    m_error = reason;
    return false;
  }
  bool failAt(const std::string& reason, std::size_t pos) {
    // Positions are zero-based inside and one-based for the reader: pos 0 is reported as character
    // 1.
    m_error = reason + " at character " + std::to_string(pos + 1);
    return false;
  }
  bool atEnd() const { return m_pos >= m_end; }
  char peek() const { return m_text[m_pos]; }
  void skipBlanks() {
    while (!atEnd() && isBlank(peek())) ++m_pos;
  }

  // The host is optional: without a leading "//" this succeeds and leaves the cursor where it was.
  bool parseHost(ObjectPath& path) {
    if (m_end - m_pos < 2 || m_text[m_pos] != '/' || m_text[m_pos + 1] != '/') return true;
    std::size_t start = m_pos + 2;
    std::size_t slash = m_text.find('/', start);
    if (slash == std::string::npos || slash >= m_end)
      return fail("the host part \"//host[:port]/\" is not closed by '/'");
    // In "//host:5988/root/cimv2:X", start is 2 and slash is 11, so the host is "host:5988" and
    // the namespace starts at 12.
    path.host = m_text.substr(start, slash - start);
    if (!isValidHost(path.host)) return failAt("invalid host \"" + path.host + "\"", start);
    m_pos = slash + 1;
    return true;
  }

  bool parseNamespace(ObjectPath& path) {
    std::size_t start = m_pos;
    // The first colon ends the namespace, which cannot contain one itself. Colons in later key
    // values are not affected.
    std::size_t colon = m_text.find(':', start);
    if (colon == std::string::npos || colon >= m_end)
      return fail("missing namespace: expected \"namespace:ClassName\"");
    if (colon == start) return failAt("missing namespace before ':'", start);
    // True until the current segment has a character. It therefore catches a leading slash, the
    // second slash in "root//cimv2" and, after the loop, a trailing one.
    bool segmentEmpty = true;
    for (std::size_t i = start; i < colon; ++i) {
      char c = m_text[i];
      if (c == '/') {
        if (segmentEmpty) return failAt("empty namespace segment", i);
        segmentEmpty = true;
      } else if (isNamespaceChar(c)) {
        segmentEmpty = false;
      } else {
        return failAt("invalid character in namespace", i);
      }
    }
    if (segmentEmpty) return failAt("namespace ends with '/'", colon - 1);
    path.nameSpace = m_text.substr(start, colon - start);
    m_pos = colon + 1;
    return true;
  }

  bool parseName(std::string& name, const char* what) {
    std::size_t start = m_pos;
    if (atEnd() || !isNameStart(peek())) return failAt(std::string("expected ") + what, start);
    while (!atEnd() && isNameChar(peek())) ++m_pos;
    name = m_text.substr(start, m_pos - start);
    return true;
  }

  // Ending after the class name is valid and gives a path without keys. A '.' is left in place for
  // parseKeys to step over.
  bool parseClassName(ObjectPath& path) {
    if (!parseName(path.className, "a class name")) return false;
    if (atEnd()) return true;
    if (peek() != '.') return failAt("unexpected character after the class name", m_pos);
    return true;
  }

  bool parseKeys(ObjectPath& path) {
    if (atEnd()) return true;
    ++m_pos;  // the '.'
    // Every round needs a full key, so a path ending in '.' or ',' fails with "expected a key
    // name".
    for (;;) {
      skipBlanks();
      KeyBinding key;
      std::size_t nameStart = m_pos;
      if (!parseName(key.name, "a key name")) return false;
      // Key names ignore case, so "Name" and "name" count as the same key. The error points at the
      // second one.
      for (const KeyBinding& other : path.keys)
        if (equalsIgnoreCase(other.name, key.name.c_str()))
          return failAt("key \"" + key.name + "\" given twice", nameStart);
      skipBlanks();
      if (atEnd() || peek() != '=') return failAt("expected '=' after key \"" + key.name + "\"", m_pos);
      ++m_pos;
      skipBlanks();
      if (!parseValue(key)) return false;
      path.keys.push_back(key);
      skipBlanks();
      if (atEnd()) return true;
      if (peek() != ',') return failAt("expected ',' or the end after a key value", m_pos);
      ++m_pos;
    }
  }

  // The first character decides: a quote starts a string, anything else runs to the next comma and
  // must be a boolean or a number.
  bool parseValue(KeyBinding& key) {
    if (!atEnd() && peek() == '"') return parseQuoted(key);
    std::size_t start = m_pos;
    while (!atEnd() && peek() != ',') ++m_pos;
    std::size_t stop = m_pos;
    while (stop > start && isBlank(m_text[stop - 1])) --stop;
    std::string token = m_text.substr(start, stop - start);
    if (token.empty()) return failAt("missing value of key \"" + key.name + "\"", start);
    if (equalsIgnoreCase(token, "TRUE") || equalsIgnoreCase(token, "FALSE")) {
      key.type = KeyType::Boolean;
      // Booleans are stored in upper case however they were typed; numbers below keep their
      // spelling.
      key.value = equalsIgnoreCase(token, "TRUE") ? "TRUE" : "FALSE";
      return true;
    }
    if (isNumeric(token)) {
      key.type = KeyType::Numeric;
      key.value = token;
      return true;
    }
    return failAt("value of key \"" + key.name +
                      "\" must be a quoted string, a number, TRUE or FALSE",
                  start);
  }

  bool parseQuoted(KeyBinding& key) {
    // Steps over the opening quote but remembers its position, so that an unterminated string is
    // reported where it began.
    std::size_t open = m_pos++;
    key.type = KeyType::String;
    while (!atEnd()) {
      char c = peek();
      if (c == '"') {
        ++m_pos;
        return true;
      }
      if (c == '\\') {
        // A backslash as the last character has nothing to escape, and reading on would pass
        // m_end.
        if (m_pos + 1 >= m_end)
          return failAt("unterminated string value of key \"" + key.name + "\"", open);
        char next = m_text[m_pos + 1];
        if (next != '"' && next != '\\')
          return failAt("invalid escape in value of key \"" + key.name +
                            "\" (only \\\" and \\\\ are allowed)",
                        m_pos);
        // Stores the character without its backslash; formatObjectPath puts the backslash back.
        key.value += next;
        m_pos += 2;
        continue;
      }
      if (isForbiddenControl(c))
        return failAt("control character in value of key \"" + key.name + "\"", m_pos);
      key.value += c;
      ++m_pos;
    }
    return failAt("unterminated string value of key \"" + key.name + "\"", open);
  }

  // Both are references, so the text and the error string must outlive the parser.
  const std::string& m_text;
  std::string& m_error;
  std::size_t m_pos;
  std::size_t m_end;
};

}  // namespace

// Applies the parser's rules for names to a whole string: "Start2" passes, while "2Start", "a-b"
// and an empty string do not.
bool isCimName(const std::string& name) {
  if (name.empty() || !isNameStart(name[0])) return false;
  for (char c : name)
    if (!isNameChar(c)) return false;
  return true;
}

bool parseObjectPath(const std::string& text, ObjectPath& path, std::string& error) {
  Parser parser(text, error);
  return parser.parse(path);
}

std::string formatObjectPath(const ObjectPath& path, bool withHost) {
  std::string text;
  if (withHost && !path.host.empty()) text += "//" + path.host + "/";
  // Paths without a namespace, such as a bare INSTANCENAME, start directly with the class name.
  if (!path.nameSpace.empty()) text += path.nameSpace + ":";
  text += path.className;
  for (std::size_t i = 0; i < path.keys.size(); ++i) {
    const KeyBinding& key = path.keys[i];
    text += i == 0 ? "." : ",";
    text += key.name + "=";
    // Booleans and numbers are written bare; in quotes they would parse back as strings.
    if (key.type != KeyType::String) {
      text += key.value;
      continue;
    }
    text += '"';
    for (char c : key.value) {
      // Escapes the two characters that parseQuoted unescapes, so the value a"b is written as
      // "a\"b".
      if (c == '"' || c == '\\') text += '\\';
      text += c;
    }
    text += '"';
  }
  return text;
}

}  // namespace Invoke
}  // namespace ZARN
