// Editing of "key SEPARATOR value" text files in memory, keeping comments,
// blank lines, other keys and the order of lines.
//
// Line grammar (leading white space skipped for the tests; lines are never
// changed by reading): an empty line is blank; a first character "#" or ";"
// makes a comment; a first character equal to the separator makes a line that
// is ignored; any other line holding the separator is a key line, its key
// running up to the separator less trailing white space, its value following
// the separator less leading white space (trailing white space kept). There is
// no quoting, escaping or continuation. One key may stand on several lines.
#ifndef ZARN_KEYVALUEFILE_H
#define ZARN_KEYVALUEFILE_H

#include <list>
#include <string>

#include "zarn/StringFile.h"

namespace ZARN {

class KeyValueFile : public StringFile {
 public:
  using Position = std::list<std::string>::iterator;

  // `collapse_separators`: a run of separators right after the first one
  // belongs to the separator, and the value begins after the whole run.
  KeyValueFile(char separator, bool collapse_separators);

  // For each line of `key`, in line order, appends its value to `values` and
  // its position to `positions` (neither is cleared). Returns values.size().
  int get(const std::string& key, std::list<std::string>& values,
          std::list<Position>& positions);

  // Appends the values of all lines of `key`; true if `values` is not empty
  // afterwards.
  bool get(const std::string& key, std::list<std::string>& values);

  // The value of the first line of `key`; false, `value` unchanged, if none.
  bool get(const std::string& key, std::string& value);

  // Makes the lines of `key` carry exactly `values`: existing lines are
  // overwritten in place, further values appended at the end of the file,
  // surplus lines erased. An empty list erases the key. True, unless an entry
  // is not writable (see isWritable): then false and nothing changes.
  bool set(const std::string& key, const std::list<std::string>& values);
  bool set(const std::string& key, const std::string& value);

  // Erases every line of `key`; false if there was none.
  bool remove(const std::string& key);

  // The key and value of `line` when it is a key line of this file's grammar.
  bool parseKeyLine(const std::string& line, std::string& key, std::string& value) const;

  // The line written for an entry: key, separator, value.
  std::string makeLine(const std::string& key, const std::string& value) const;

  // Whether the entry can be written so that it reads back under `key` as one
  // line: the key is not empty, holds no separator, no line break and no
  // white space at its ends, and does not start like a comment; the value
  // holds no line break. The setters refuse other entries (result false,
  // nothing changed) rather than corrupt the file.
  bool isWritable(const std::string& key, const std::string& value) const;

  char separator() const { return m_separator; }
  bool collapseSeparators() const { return m_collapse_separators; }

 protected:
  char m_separator;
  bool m_collapse_separators;
};

}  // namespace ZARN

#endif
