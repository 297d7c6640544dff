// What every command of zarnctl works with: the connection to the host, the
// streams it writes to, the output form and the terminal, and the moment
// the command started (from which LEFT and PASSED count).
#ifndef ZARN_TOOLS_ZARNCTL_COMMANDCONTEXT_H
#define ZARN_TOOLS_ZARNCTL_COMMANDCONTEXT_H

#include <ctime>
#include <ostream>
#include <string>

#include "zarnctl/Connection.h"
#include "zarnctl/ExitCode.h"
#include "zarnctl/Terminal.h"

namespace ZARN {
namespace Ctl {

struct CommandContext {
  Connection& connection;
  std::ostream& out;
  std::ostream& err;
  bool json = false;
  Terminal terminal;
  time_t now = 0;

  // Writes "zarnctl: " and the failure line to `err`; returns `code`.
  ExitCode fail(ExitCode code, const std::string& failureLine) const;
};

}  // namespace Ctl
}  // namespace ZARN

#endif
