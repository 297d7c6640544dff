// The output of a command, kept within a limit however much it prints.
//
// Of at most `limit` bytes, the first half holds the beginning of the output
// and the second half its end; when anything was left out, one line between
// them says how many bytes. The middle is dropped as it arrives, so memory
// stays at about `limit` bytes whatever the command writes: a run that
// prints 30 MB costs no more than one that prints `limit` bytes.
#ifndef ZARN_BOUNDEDOUTPUT_H
#define ZARN_BOUNDEDOUTPUT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace ZARN {
namespace Util {

class BoundedOutput {
 public:
  // 0 keeps everything.
  explicit BoundedOutput(size_t limit);

  void append(const char* data, size_t size);

  // The kept text: never longer than the limit (for limits of 128 bytes or
  // more; below that the line about what was left out may pass it). No cut
  // splits a UTF-8 sequence.
  std::string text() const;

  // Bytes appended in all, and how many of them text() leaves out.
  uint64_t total() const { return m_total; }
  uint64_t omitted() const;
  bool empty() const { return m_total == 0; }
  size_t limit() const { return m_limit; }

  // The line text() puts between the two halves for `omitted` bytes.
  static std::string omissionLine(uint64_t omitted);

 private:
  // The tail, oldest byte first.
  std::string tail() const;
  // Where text() cuts the head and `end` (the tail) to fit the limit.
  void cut(const std::string& end, size_t& headEnd, size_t& tailFrom) const;

  size_t m_limit;
  size_t m_headLimit;
  size_t m_tailLimit;
  std::string m_head;
  // The last m_tailLimit bytes after the head, as a ring once full: the
  // oldest byte is at m_tailStart.
  std::string m_ring;
  size_t m_tailStart = 0;
  uint64_t m_total = 0;
};

}  // namespace Util
}  // namespace ZARN

#endif
