// zarnctl's command line: the commands, their options and the connection
// options, which may stand before or after the command.
#ifndef ZARN_TOOLS_ZARNCTL_COMMANDLINE_H
#define ZARN_TOOLS_ZARNCTL_COMMANDLINE_H

#include <ostream>

namespace ZARN {
namespace Ctl {

// Parses the arguments, runs the command and returns the exit status.
int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace Ctl
}  // namespace ZARN

#endif
