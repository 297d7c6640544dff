/*
 * Changes case byte by byte under the current C locale; the unsigned cast matters because negative
 * values are undefined for these functions.
 */
#include <cctype>

#include "zarn/Util.h"

namespace ZARN {
namespace Util {

std::string tolowerString(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string toupperString(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace Util
}  // namespace ZARN
