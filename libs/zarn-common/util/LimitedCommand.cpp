#include "zarn/LimitedCommand.h"

#include "zarn/Exec.h"

namespace ZARN {
namespace Util {

// Interim: no limit yet, the command runs as execute() runs it.
LimitedCommandResult executeLimited(const std::string& command, std::string& output,
                                    std::chrono::milliseconds /*limit*/,
                                    std::chrono::milliseconds /*grace*/) {
  LimitedCommandResult result;
  result.status = execute(command, output);
  return result;
}

size_t endLimitedCommands(std::chrono::milliseconds /*grace*/) { return 0; }

}  // namespace Util
}  // namespace ZARN
