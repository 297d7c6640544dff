/*
 * Turns registration text, made of [class] headings with "key: value" lines under them, into
 * provider registrations. A first pass over the lines collects one stanza per heading, and a
 * second pass checks and completes the stanzas and appends them to the caller's list. Reading from
 * a file only loads the text and hands it to the same parser, with the path as the name used in
 * errors.
 */
#include "zarn/cimxml/repository/RegistrationFile.h"

#include <fstream>
#include <sstream>

#include "zarn/cimxml/common/CimName.h"

namespace ZARN {
namespace CimXml {

using Host::ProviderRegistration;

namespace {

std::string trim(const std::string& s) {
  // The carriage return is stripped as well, so text with CRLF line ends parses the same.
  std::string::size_type b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return std::string();
  std::string::size_type e = s.find_last_not_of(" \t\r");
  return s.substr(b, e - b + 1);
}

std::vector<std::string> words(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

struct Stanza {
  ProviderRegistration reg;
  int line = 0;
  bool typeSeen = false;
  bool namespaceSeen = false;
  // True when the last type line names association and none of the served types.
  bool unservedTypeOnly = false;
};

}  // namespace

bool readRegistrations(const std::string& text, const std::string& fileName,
                       std::vector<ProviderRegistration>* out, std::string* error) {
  std::vector<Stanza> stanzas;
  std::istringstream in(text);
  std::string raw;
  int lineNo = 0;
  auto fail = [&](int line, const std::string& what) {
    *error = fileName + ":" + std::to_string(line) + ": " + what;
    return false;
  };
  while (std::getline(in, raw)) {
    ++lineNo;
    const std::string line = trim(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      if (line.back() != ']' || line.size() < 3) return fail(lineNo, "a class name in brackets expected");
      Stanza s;
      s.reg.className = trim(line.substr(1, line.size() - 2));
      // A stanza without a type line counts as an instance provider.
      s.reg.instance = true;
      s.reg.method = false;
      s.line = lineNo;
      stanzas.push_back(s);
      continue;
    }
    if (stanzas.empty()) return fail(lineNo, "a line before the first [class]");
    // Only the first colon splits the line, so a value may hold colons itself.
    const std::string::size_type colon = line.find(':');
    if (colon == std::string::npos) return fail(lineNo, "expected 'key: value'");
    const std::string key = trim(line.substr(0, colon));
    const std::string value = trim(line.substr(colon + 1));
    Stanza& s = stanzas.back();
    // A key that matches none of the branches is skipped without an error.
    if (sameName(key, "provider")) {
      s.reg.providerName = value;
    } else if (sameName(key, "location")) {
      s.reg.location = value;
    } else if (sameName(key, "type")) {
      s.typeSeen = true;
      // A type line replaces the default and earlier type lines: "type: method" leaves instance
      // off.
      s.reg.instance = s.reg.method = s.reg.indication = false;
      bool other = false;
      for (const std::string& w : words(value)) {
        if (sameName(w, "instance")) {
          s.reg.instance = true;
        } else if (sameName(w, "method")) {
          s.reg.method = true;
        } else if (sameName(w, "indication")) {
          s.reg.indication = true;
        } else if (sameName(w, "association")) {
          other = true;
        } else {
          return fail(lineNo, "unknown provider type '" + w + "'");
        }
      }
      // "association instance" is accepted as an instance provider, while "association" alone is
      // refused in the second pass.
      s.unservedTypeOnly = other && !s.reg.instance && !s.reg.method && !s.reg.indication;
    } else if (sameName(key, "namespace")) {
      // The first namespace line drops what the registration held before; later lines add to it.
      if (!s.namespaceSeen) s.reg.nameSpaces.clear();
      s.namespaceSeen = true;
      for (const std::string& w : words(value)) s.reg.nameSpaces.push_back(w);
    }
  }
  for (Stanza& s : stanzas) {
    // What is missing shows only once the whole text is read, so these errors give the line of the
    // heading.
    if (s.reg.providerName.empty()) return fail(s.line, "[" + s.reg.className + "] names no provider");
    if (s.reg.location.empty()) return fail(s.line, "[" + s.reg.className + "] names no location");
    if (s.unservedTypeOnly)
      return fail(s.line, "[" + s.reg.className + "]: only instance, method and indication providers are served");
    if (!s.namespaceSeen || s.reg.nameSpaces.empty()) s.reg.nameSpaces = {"root/cimv2"};
    // Stanzas before a failing one are already in the list, which is appended to and not cleared;
    // use it only on true.
    out->push_back(s.reg);
  }
  return true;
}

bool readRegistrationFile(const std::string& path, std::vector<ProviderRegistration>* out,
                          std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = path + ": cannot be read";
    return false;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return readRegistrations(text.str(), path, out, error);
}

}  // namespace CimXml
}  // namespace ZARN
