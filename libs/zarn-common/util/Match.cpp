#include <boost/regex.hpp>

#include "zarn/Util.h"

namespace ZARN {
namespace Util {

bool match(const std::string& pattern, const std::string& text) {
  // Compilation errors propagate as boost::regex_error: a bad pattern is the
  // caller's programming error, not a run-time condition.
  const boost::regex expression(pattern);
  return boost::regex_match(text, expression);
}

}  // namespace Util
}  // namespace ZARN
