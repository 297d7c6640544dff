/*
 * Finds and edits key and value lines in m_lines, leaving comments, blank lines and lines of other
 * keys as they are. Reads go through parseKeyLine(), and new lines come from makeLine() after
 * isWritable() has shown that their key can be read back. A key may stand on several lines, so the
 * list forms of get() and set() treat its values as a sequence.
 */
#include "zarn/KeyValueFile.h"

namespace ZARN {

namespace {

// White space as isspace() sees it in the C locale, independent of the
// process's locale.
bool isBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

}  // namespace

KeyValueFile::KeyValueFile(char separator, bool collapse_separators)
    : m_separator(separator), m_collapse_separators(collapse_separators) {}

// With '=' as separator, "  port = 80 " gives the key "port" and the value "80 ": blanks after the
// value stay. On false, key and value are untouched.
bool KeyValueFile::parseKeyLine(const std::string& line, std::string& key, std::string& value) const {
  size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  if (start == line.size()) return false;  // blank line
  const char first = line[start];
  // A separator in first place would mean an empty key, so such a line counts as no entry.
  if (first == '#' || first == ';' || first == m_separator) return false;
  const size_t separator = line.find(m_separator, start);
  if (separator == std::string::npos) return false;

  // The key ends at the first separator, also when a run of them follows.
  size_t keyEnd = separator;
  while (keyEnd > start && isBlank(line[keyEnd - 1])) --keyEnd;
  size_t valueStart = separator + 1;
  // For "a==b" and '=' this gives the value "b"; without collapsing it is "=b".
  if (m_collapse_separators) {
    while (valueStart < line.size() && line[valueStart] == m_separator) ++valueStart;
  }
  while (valueStart < line.size() && isBlank(line[valueStart])) ++valueStart;
  key.assign(line, start, keyEnd - start);
  value.assign(line, valueStart, std::string::npos);
  return true;
}

std::string KeyValueFile::makeLine(const std::string& key, const std::string& value) const {
  std::string line = key;
  line += m_separator;
  line += value;
  return line;
}

// A line break would split the entry in two. Reading the line back catches other bad keys: with
// '=', "a=b" comes back as "a", and "#a" as a comment.
bool KeyValueFile::isWritable(const std::string& key, const std::string& value) const {
  if (key.find('\n') != std::string::npos || value.find('\n') != std::string::npos) return false;
  std::string readKey, readValue;
  return parseKeyLine(makeLine(key, value), readKey, readValue) && readKey == key;
}

// Appends to both lists and returns the size of values, so callers pass them in empty for a true
// count.
int KeyValueFile::get(const std::string& key, std::list<std::string>& values,
                      std::list<Position>& positions) {
  std::string lineKey, lineValue;
  for (auto it = m_lines.begin(); it != m_lines.end(); ++it) {
    if (parseKeyLine(*it, lineKey, lineValue) && lineKey == key) {
      values.push_back(lineValue);
      positions.push_back(it);
    }
  }
  return static_cast<int>(values.size());
}

bool KeyValueFile::get(const std::string& key, std::list<std::string>& values) {
  std::list<Position> positions;
  get(key, values, positions);
  return !values.empty();
}

bool KeyValueFile::get(const std::string& key, std::string& value) {
  std::list<std::string> values;
  std::list<Position> positions;
  if (get(key, values, positions) == 0) return false;
  value = values.front();
  return true;
}

bool KeyValueFile::set(const std::string& key, const std::list<std::string>& values) {
  // All values are checked before the first change, so a refusal leaves the lines as they were.
  for (const std::string& value : values) {
    if (!isWritable(key, value)) return false;
  }
  std::list<std::string> oldValues;
  std::list<Position> positions;
  get(key, oldValues, positions);
  auto position = positions.begin();
  // Old lines are reused in place: with two of them, three values rewrite both and append one,
  // while one value rewrites the first and erases the second. An empty list erases them all.
  for (const std::string& value : values) {
    if (position != positions.end()) {
      **position = makeLine(key, value);
      ++position;
    } else {
      m_lines.push_back(makeLine(key, value));
    }
  }
  for (; position != positions.end(); ++position) m_lines.erase(*position);
  return true;
}

bool KeyValueFile::set(const std::string& key, const std::string& value) {
  return set(key, std::list<std::string>{value});
}

bool KeyValueFile::remove(const std::string& key) {
  std::list<std::string> values;
  std::list<Position> positions;
  if (get(key, values, positions) == 0) return false;
  for (const Position& position : positions) m_lines.erase(position);
  return true;
}

}  // namespace ZARN
