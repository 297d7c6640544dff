#include "zarnctl/CommandContext.h"

namespace ZARN {
namespace Ctl {

ExitCode CommandContext::fail(ExitCode code, const std::string& failureLine) const {
  err << "zarnctl: " << failureLine;
  if (failureLine.empty() || failureLine.back() != '\n') err << "\n";
  return code;
}

}  // namespace Ctl
}  // namespace ZARN
