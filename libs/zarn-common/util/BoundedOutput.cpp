#include "zarn/BoundedOutput.h"

#include <algorithm>

namespace ZARN {
namespace Util {

namespace {

bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The longest prefix of `text` of at most `size` bytes that ends before a
// UTF-8 sequence, not inside one.
size_t prefixEnd(const std::string& text, size_t size) {
  size_t end = std::min(size, text.size());
  if (end == text.size()) return end;
  size_t back = end;
  // A sequence is at most four bytes: look back no further.
  while (back > 0 && end - back < 4 && continuation(text[back])) --back;
  return continuation(text[back]) ? end : back;
}

// Where the longest suffix of `text` of at most `size` bytes starts, at the
// start of a UTF-8 sequence.
size_t suffixStart(const std::string& text, size_t size) {
  size_t start = text.size() - std::min(size, text.size());
  const size_t first = start;
  while (start < text.size() && start - first < 4 && continuation(text[start])) ++start;
  return start < text.size() && continuation(text[start]) ? first : start;
}

}  // namespace

BoundedOutput::BoundedOutput(size_t limit)
    : m_limit(limit), m_headLimit(limit / 2), m_tailLimit(limit - limit / 2) {
  // Each half at its final size at once: growing it step by step would
  // leave the freed steps behind.
  m_head.reserve(m_headLimit);
  m_ring.reserve(m_tailLimit);
}

void BoundedOutput::append(const char* data, size_t size) {
  m_total += size;
  if (m_limit == 0) {
    m_head.append(data, size);
    return;
  }
  if (m_head.size() < m_headLimit) {
    const size_t take = std::min(size, m_headLimit - m_head.size());
    m_head.append(data, take);
    data += take;
    size -= take;
  }
  if (size == 0) return;
  if (size >= m_tailLimit) {
    // Only the last m_tailLimit bytes of this piece can stay.
    m_ring.assign(data + size - m_tailLimit, m_tailLimit);
    m_tailStart = 0;
    return;
  }
  if (m_ring.size() < m_tailLimit) {
    const size_t take = std::min(size, m_tailLimit - m_ring.size());
    m_ring.append(data, take);
    data += take;
    size -= take;
  }
  // Full: overwrite the oldest bytes.
  while (size > 0) {
    const size_t take = std::min(size, m_tailLimit - m_tailStart);
    m_ring.replace(m_tailStart, take, data, take);
    m_tailStart = (m_tailStart + take) % m_tailLimit;
    data += take;
    size -= take;
  }
}

std::string BoundedOutput::tail() const {
  if (m_tailStart == 0) return m_ring;
  std::string out;
  out.reserve(m_ring.size());
  out.append(m_ring, m_tailStart, std::string::npos);
  out.append(m_ring, 0, m_tailStart);
  return out;
}

std::string BoundedOutput::omissionLine(uint64_t omitted) {
  return "[... " + std::to_string(omitted) + " bytes left out ...]\n";
}

void BoundedOutput::cut(const std::string& end, size_t& headEnd, size_t& tailFrom) const {
  // The line's length depends on the count, which depends on what the line
  // leaves room for: it is sized for the largest count, everything.
  const size_t line = omissionLine(m_total).size() + 1;  // and a line break before it
  const size_t room = m_limit > line ? m_limit - line : 0;
  headEnd = prefixEnd(m_head, room / 2);
  tailFrom = suffixStart(end, room - headEnd);
}

uint64_t BoundedOutput::omitted() const {
  if (m_limit == 0 || m_total <= m_limit) return 0;
  const std::string end = tail();
  size_t headEnd, tailFrom;
  cut(end, headEnd, tailFrom);
  return m_total - headEnd - (end.size() - tailFrom);
}

std::string BoundedOutput::text() const {
  if (m_limit == 0 || m_total <= m_limit) return m_head + tail();
  const std::string end = tail();
  size_t headEnd, tailFrom;
  cut(end, headEnd, tailFrom);
  std::string out(m_head, 0, headEnd);
  if (!out.empty() && out.back() != '\n') out += '\n';
  out += omissionLine(m_total - headEnd - (end.size() - tailFrom));
  out.append(end, tailFrom, std::string::npos);
  return out;
}

}  // namespace Util
}  // namespace ZARN
