// Free helpers of the common library (namespace ZARN::Util): command
// execution (zarn/Exec.h), one-entry edits of "key=value" files, regular
// expressions, case and number conversion.
#ifndef ZARN_UTIL_H
#define ZARN_UTIL_H

#include <ios>
#include <sstream>
#include <string>

#include "zarn/Exec.h"

namespace ZARN {
namespace Util {

// The value of `key` in the "key=value" file `path` (the last line of the key
// wins). False, and `value` unchanged, when the file cannot be opened or lacks
// the key.
bool get_keyvalue_file(const std::string& path, const std::string& key, std::string& value);

// Sets `key` to `value` in the "key=value" file `path`: the first line of the
// key takes the new value in its place, later lines of it are dropped, and an
// absent key is appended; a file that cannot be read is created with the one
// line. Nothing is written when the key already reads as that value (its
// last line, the one a read returns, holds it).
// False, with an ERROR, when the file cannot be written, or when the entry
// would not read back as one line (see KeyValueFile::isWritable).
bool set_keyvalue_file(const std::string& path, const std::string& key, const std::string& value);

// True when the whole of `text` matches `pattern` (Boost.Regex, default
// Perl-like syntax). A pattern that does not compile throws
// boost::regex_error (a std::runtime_error).
bool match(const std::string& pattern, const std::string& text);

// The text with every byte passed through tolower / toupper.
std::string tolowerString(std::string text);
std::string toupperString(std::string text);

// Writes `value` with operator<< and default formatting into `text`. Always
// true.
template <class T>
bool to_string(const T& value, std::string& text) {
  std::stringstream stream;
  stream << value;
  text = stream.str();
  return true;
}

// Reads a `T` from the start of `text` (leading white space skipped, the rest
// after the value ignored) under the manipulator `base` (std::dec, std::hex,
// std::oct). True when a value could be read; `value` is left as it was
// otherwise (empty text, no digits, out of range).
template <class T>
bool from_string(T& value, const std::string& text, std::ios_base& (*base)(std::ios_base&)) {
  std::istringstream stream(text);
  T read{};
  if (!(stream >> base >> read)) return false;
  value = read;
  return true;
}

extern template bool to_string<unsigned long>(const unsigned long&, std::string&);
extern template bool from_string<unsigned long>(unsigned long&, const std::string&,
                                                std::ios_base& (*)(std::ios_base&));

}  // namespace Util
}  // namespace ZARN

#endif
