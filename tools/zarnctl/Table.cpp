#include "zarnctl/Table.h"

#include <algorithm>

namespace ZARN {
namespace Ctl {

std::size_t displayWidth(const std::string& text) {
  std::size_t width = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++width;
  return width;
}

std::string cutToWidth(const std::string& text, std::size_t width) {
  if (displayWidth(text) <= width) return text;
  if (width == 0) return std::string();
  std::string out;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const bool lead = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
    if (lead && kept == width - 1) break;
    if (lead) ++kept;
    out += text[i];
  }
  return out + "\xE2\x80\xA6";
}

Table::Table(std::vector<std::string> headers) : m_headers(std::move(headers)) {}

void Table::addRow(std::vector<std::string> cells) {
  cells.resize(m_headers.size());
  m_rows.push_back(std::move(cells));
}

std::string Table::render(int width, bool colour) const {
  const std::size_t columns = m_headers.size();
  std::vector<std::size_t> widths(columns, 0);
  for (std::size_t c = 0; c < columns; ++c) {
    widths[c] = displayWidth(m_headers[c]);
    for (const auto& row : m_rows) widths[c] = std::max(widths[c], displayWidth(row[c]));
  }
  // The last column takes what is left, but never less than its header.
  if (width > 0 && columns > 0) {
    std::size_t before = 0;
    for (std::size_t c = 0; c + 1 < columns; ++c) before += widths[c] + 2;
    const std::size_t room = static_cast<std::size_t>(width) > before ? width - before : 0;
    widths[columns - 1] = std::max(displayWidth(m_headers[columns - 1]), std::min(widths[columns - 1], room));
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t c = 0; c < columns; ++c) {
      const bool last = c + 1 == columns;
      const std::string cell = cutToWidth(cells[c], widths[c]);
      text += cell;
      if (!last) text += std::string(widths[c] - displayWidth(cell) + 2, ' ');
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "\n";
  };
  std::string out = colour ? "\x1b[1m" : "";
  std::string header = line(m_headers);
  if (colour) header.insert(header.size() - 1, "\x1b[0m");
  out += header;
  for (const auto& row : m_rows) out += line(row);
  return out;
}

}  // namespace Ctl
}  // namespace ZARN
