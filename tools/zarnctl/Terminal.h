// What zarnctl's standard output is: a terminal of some width, and whether
// it may be coloured (a terminal, NO_COLOR unset, TERM not "dumb").
#ifndef ZARN_TOOLS_ZARNCTL_TERMINAL_H
#define ZARN_TOOLS_ZARNCTL_TERMINAL_H

namespace ZARN {
namespace Ctl {

struct Terminal {
  int width = 0;  // columns; 0: no limit (not a terminal and COLUMNS unset)
  bool colour = false;
};

// Standard output's terminal. COLUMNS, when set to a number, sets the width.
Terminal standardOutputTerminal();

}  // namespace Ctl
}  // namespace ZARN

#endif
