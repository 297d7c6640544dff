// A table of text as systemctl list-timers prints one: a header line, the
// columns two blanks apart, every column as wide as its widest cell, and
// the last column cut (ending in "…") so that lines fit the width.
#ifndef ZARN_TOOLS_ZARNCTL_TABLE_H
#define ZARN_TOOLS_ZARNCTL_TABLE_H

#include <string>
#include <vector>

namespace ZARN {
namespace Ctl {

class Table {
 public:
  explicit Table(std::vector<std::string> headers);

  void addRow(std::vector<std::string> cells);
  std::size_t rows() const { return m_rows.size(); }

  // The lines; `width` 0 for no limit; `colour` makes the header bold.
  std::string render(int width, bool colour) const;

 private:
  std::vector<std::string> m_headers;
  std::vector<std::vector<std::string>> m_rows;
};

// The number of characters (not bytes) of UTF-8 `text`.
std::size_t displayWidth(const std::string& text);

// `text` cut to at most `width` characters, the last one "…" when cut.
std::string cutToWidth(const std::string& text, std::size_t width);

}  // namespace Ctl
}  // namespace ZARN

#endif
