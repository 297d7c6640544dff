// What zarnctl's exit status says. Scripts read these; they never change.
#ifndef ZARN_TOOLS_ZARNCTL_EXITCODE_H
#define ZARN_TOOLS_ZARNCTL_EXITCODE_H

namespace ZARN {
namespace Ctl {

enum ExitCode {
  kDone = 0,         // done
  kRefused = 1,      // the host refused (a CIM error) or the method returned a failure
  kUsage = 2,        // a usage mistake or an unusable setting; nothing was sent
  kUnreachable = 3,  // the host could not be reached, TLS failed or the login was refused
};

}  // namespace Ctl
}  // namespace ZARN

#endif
