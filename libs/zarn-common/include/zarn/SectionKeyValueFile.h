// A key-value file whose key lines belong to sections ("[name]" heads, as in
// INI files).
//
// A section head is a line whose first character after leading white space is
// "[" and whose very last character is "]"; the name is what stands between
// them, untrimmed. Lines beginning with "[" are never key lines. Key lines
// above the first head belong to the section with the empty name.
#ifndef ZARN_SECTIONKEYVALUEFILE_H
#define ZARN_SECTIONKEYVALUEFILE_H

#include <list>
#include <string>

#include "zarn/KeyValueFile.h"

namespace ZARN {

class SectionKeyValueFile : public KeyValueFile {
 public:
  explicit SectionKeyValueFile(char separator = '=', bool collapse_separators = false);

  // As KeyValueFile::get, counting only the key lines of `section`.
  int get_section_key(const std::string& section, const std::string& key,
                      std::list<std::string>& values, std::list<Position>& positions);

  // As KeyValueFile::set within `section`, except that a line not replacing an
  // existing one goes directly below the section's first head (so several new
  // lines stand in reverse order), the head "[section]" being appended at the
  // end of the file when there is none. True, unless an entry is not writable
  // (see isWritable; also a key starting with "[" or a section name holding a
  // line break): then false and nothing changes.
  bool set_section_key(const std::string& section, const std::string& key,
                       const std::list<std::string>& values);
  bool set_section_key(const std::string& section, const std::string& key,
                       const std::string& value);

  // Erases the lines of `key` in `section` (the head stays); false if none.
  bool remove_section_key(const std::string& section, const std::string& key);

  // The name of the section that `line` heads.
  static bool parseSectionHead(const std::string& line, std::string& name);
};

}  // namespace ZARN

#endif
