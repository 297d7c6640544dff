// A whole text file held as a list of lines.
//
// A linked list keeps the positions (iterators) of lines valid while other
// lines are inserted or erased; the key-value classes hand such positions out.
#ifndef ZARN_STRINGFILE_H
#define ZARN_STRINGFILE_H

#include <list>
#include <string>

namespace ZARN {

class StringFile {
 public:
  StringFile() = default;

  // Remembers `path`, drops the lines held, then reads every line of the file
  // (any length; one trailing "\n" removed from each). False, with no lines,
  // when the file cannot be opened.
  bool load(const std::string& path);

  // Writes every line followed by "\n" to `path`, replacing the file whole
  // (see writeWhole). False, with an ERROR "Failed to write file PATH", when
  // it cannot be written. The remembered path does not change.
  bool save(const std::string& path);

  // save() to the path of the last load().
  bool save();

  // Replaces `path` by `text` crash-safely (a temporary file beside it,
  // flushed, renamed over it; permission bits and owner kept), so that a full
  // disk or a crash leaves the previous file whole. Where the directory takes
  // no new files but the file itself may be written, it is rewritten in place
  // as before. False, with the ERROR above, when neither works.
  static bool writeWhole(const std::string& path, const std::string& text);

  const std::string& filePath() const { return m_filePath; }
  std::list<std::string>& lines() { return m_lines; }
  const std::list<std::string>& lines() const { return m_lines; }

 protected:
  static bool writeInPlace(const std::string& path, const std::string& text);

  std::string m_filePath;
  std::list<std::string> m_lines;
};

}  // namespace ZARN

#endif
