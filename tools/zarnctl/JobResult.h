// A run's ErrorCode in words: 0 "ok", the tool's exit status 1 to 255
// "exit N", and the codes above 255 that the scheduler sets when it ended
// the run or could not start it.
#ifndef ZARN_TOOLS_ZARNCTL_JOBRESULT_H
#define ZARN_TOOLS_ZARNCTL_JOBRESULT_H

#include <string>

namespace ZARN {
namespace Ctl {

// "ok", "exit N", "timed out" (256), "terminated" (257), "killed" (258),
// "could not start" (259), "ended at unload" (260), "signalled" (261), or
// "error N" for a code without a name.
std::string runResultWord(long long errorCode);

}  // namespace Ctl
}  // namespace ZARN

#endif
