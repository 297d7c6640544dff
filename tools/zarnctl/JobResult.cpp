#include "zarnctl/JobResult.h"

namespace ZARN {
namespace Ctl {

namespace {

struct NamedCode {
  long long code;
  const char* word;
};

// The codes the scheduler sets for a run it ended or could not start.
const NamedCode kRunEnds[] = {
    {256, "timed out"},
    {257, "terminated"},
    {258, "killed"},
    {259, "could not start"},
    {260, "ended at unload"},  // the module was unloaded or its process ended
    {261, "signalled"},        // the tool died of a signal nobody sent it on purpose
};

}  // namespace

std::string runResultWord(long long errorCode) {
  if (errorCode == 0) return "ok";
  if (errorCode > 0 && errorCode <= 255) return "exit " + std::to_string(errorCode);
  for (const NamedCode& named : kRunEnds)
    if (named.code == errorCode) return named.word;
  return "error " + std::to_string(errorCode);
}

}  // namespace Ctl
}  // namespace ZARN
