/*
 * Reads and edits key lines that are grouped under "[name]" heads, working on the lines held in
 * memory. Reading walks the lines while tracking the current section, and collects each matching
 * value with its position. Setting and removing start from that same walk and then change lines
 * through the positions, so other lines keep their text and order. Nothing here writes to disk.
 */
#include "zarn/SectionKeyValueFile.h"

namespace ZARN {

namespace {

size_t firstNonBlank(const std::string& line) {
  size_t start = 0;
  while (start < line.size() &&
         (line[start] == ' ' || line[start] == '\t' || line[start] == '\n' || line[start] == '\v' ||
          line[start] == '\f' || line[start] == '\r')) {
    ++start;
  }
  return start;
}

bool startsWithBracket(const std::string& line) {
  size_t start = firstNonBlank(line);
  return start < line.size() && line[start] == '[';
}

}  // namespace

SectionKeyValueFile::SectionKeyValueFile(char separator, bool collapse_separators)
    : KeyValueFile(separator, collapse_separators) {}

bool SectionKeyValueFile::parseSectionHead(const std::string& line, std::string& name) {
  size_t start = firstNonBlank(line);
  // The "]" must be the very last character: "[net] " is no head.
  if (start >= line.size() || line[start] != '[' || line.size() - start < 2 || line.back() != ']') {
    return false;
  }
  // Drops the leading blanks and both brackets: "  [net]" has start 2 and size 7, so 3 characters
  // from index 3 give "net". "[]" gives the empty name.
  name.assign(line, start + 1, line.size() - start - 2);
  return true;
}

int SectionKeyValueFile::get_section_key(const std::string& section, const std::string& key,
                                         std::list<std::string>& values,
                                         std::list<Position>& positions) {
  std::string current;  // key lines above the first head: the empty name
  std::string name, lineKey, lineValue;
  for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
    if (parseSectionHead(*it, name)) {
      current = name;
      continue;
    }
    // A bracket line that is no proper head leaves the current section as it was, so the key lines
    // below it still count to the section before.
    if (startsWithBracket(*it)) continue;  // never a key line
    if (current == section && parseKeyLine(*it, lineKey, lineValue) && lineKey == key) {
      values.push_back(lineValue);
      positions.push_back(it);
    }
  }
  // Matches are appended to what the lists already hold, so callers pass empty lists for a true
  // count. Sections that share a name are read as one.
  return static_cast<int>(values.size());
}

bool SectionKeyValueFile::set_section_key(const std::string& section, const std::string& key,
                                          const std::list<std::string>& values) {
  if (section.find('\n') != std::string::npos || key.empty() || key[0] == '[') return false;
  // All values are checked before the first change, so a refusal leaves the lines untouched.
  for (const std::string& value : values) {
    if (!isWritable(key, value)) return false;
  }
  std::list<std::string> oldValues;
  std::list<Position> positions;
  get_section_key(section, key, oldValues, positions);
  auto position = positions.begin();
  for (const std::string& value : values) {
    const std::string line = makeLine(key, value);
    if (position != positions.end()) {
      **position = line;
      ++position;
      continue;
    }
    // A new line goes directly below the section's first head, which is made
    // at the end of the file when missing.
    auto head = m_lines.begin();
    std::string name;
    while (head != m_lines.end() && !(parseSectionHead(*head, name) && name == section)) ++head;
    if (head == m_lines.end()) {
      m_lines.push_back("[" + section + "]");
      m_lines.push_back(line);
    } else {
      m_lines.insert(std::next(head), line);
    }
  }
  // Old lines beyond the number of new values go: three old lines and two values erase the third,
  // and an empty list erases them all. The stored positions must stay valid through the inserts
  // and erases before.
  for (; position != positions.end(); ++position) m_lines.erase(*position);
  return true;
}

bool SectionKeyValueFile::set_section_key(const std::string& section, const std::string& key,
                                          const std::string& value) {
  return set_section_key(section, key, std::list<std::string>{value});
}

bool SectionKeyValueFile::remove_section_key(const std::string& section, const std::string& key) {
  std::list<std::string> values;
  std::list<Position> positions;
  if (get_section_key(section, key, values, positions) == 0) return false;
  // The section's head stays, even when no key is left below it.
  for (const Position& position : positions) m_lines.erase(position);
  return true;
}

}  // namespace ZARN
