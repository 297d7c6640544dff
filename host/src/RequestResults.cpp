/*
 * Scans outArgs linearly and returns a pointer into that vector, or null without a match.
 */
#include "zarn/host/RequestResults.h"

#include "Names.h"

namespace ZARN {
namespace Host {

const CimValue* MethodResult::outArg(const std::string& name) const {
  for (const Arg& a : outArgs) {
    if (sameName(a.first, name)) return &a.second;
  }
  return nullptr;
}

}  // namespace Host
}  // namespace ZARN
