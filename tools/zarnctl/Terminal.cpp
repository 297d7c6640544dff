#include "zarnctl/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace ZARN {
namespace Ctl {

Terminal standardOutputTerminal() {
  Terminal terminal;
  const bool tty = isatty(STDOUT_FILENO) == 1;
  const char* columns = std::getenv("COLUMNS");
  if (columns != nullptr && std::atoi(columns) > 0) {
    terminal.width = std::atoi(columns);
  } else if (tty) {
    struct winsize size;
    if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) terminal.width = size.ws_col;
    else terminal.width = 80;
  }
  const char* noColour = std::getenv("NO_COLOR");
  const char* term = std::getenv("TERM");
  terminal.colour = tty && (noColour == nullptr || *noColour == '\0') &&
                    !(term != nullptr && std::strcmp(term, "dumb") == 0);
  return terminal;
}

}  // namespace Ctl
}  // namespace ZARN
