// Text made safe for a log line.
//
// A log is read in terminals and by line-oriented tools, and much of what it
// holds came from clients (object paths, method names, user names, the output
// of runs). Such text must neither act on a terminal (escape sequences) nor
// start a line of its own, and a single huge value must not flood the log.
#ifndef ZARN_LOGTEXT_H
#define ZARN_LOGTEXT_H

#include <cstddef>
#include <string>

namespace ZARN {

// The longest value logValue keeps whole, in bytes.
constexpr std::size_t kLogValueLimit = 1024;

// Appends `size` bytes of `text` to `line`, writing as "\xNN" (two lower-case
// hexadecimal digits) every byte that is a control character (below 0x20,
// 0x7f, and the two bytes of a C1 control U+0080..U+009F) or no part of a
// well-formed UTF-8 sequence (stray continuation bytes, cut or overlong
// sequences, surrogates, values beyond U+10FFFF). Everything else, a
// backslash included, is copied as it is.
void appendLogText(std::string& line, const char* text, std::size_t size);

// A value for a log line: the value itself when it is at most
// kLogValueLimit bytes long, otherwise its first kLogValueLimit bytes (less
// the start of a character that would be split) followed by
// "…[cut: N bytes]" with the whole length. Null gives the empty text.
std::string logValue(const std::string& value);
std::string logValue(const char* value);

}  // namespace ZARN

#endif
