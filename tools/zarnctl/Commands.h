// The commands of zarnctl, one source file each. Each returns the exit code.
#ifndef ZARN_TOOLS_ZARNCTL_COMMANDS_H
#define ZARN_TOOLS_ZARNCTL_COMMANDS_H

#include <ostream>
#include <string>
#include <vector>

#include "zarnctl/CommandContext.h"
#include "zarnctl/RuleOptions.h"

namespace ZARN {
namespace Ctl {

// list [--all]: the jobs by next run.
ExitCode runList(const CommandContext& context, bool all);

// show ID: every property of one job.
ExitCode runShow(const CommandContext& context, const std::string& id);

struct CreateArguments {
  RuleArguments rule;
  std::string runs;  // empty: one run (the host's default)
  bool unlimited = false;
  std::string objectPath;
  std::string method;
};

// create: a new job; prints its ID and next three run times.
ExitCode runCreate(const CommandContext& context, const CreateArguments& arguments);

// calendar: a rule's next times, without a host. `from` empty for now.
ExitCode runCalendar(std::ostream& out, std::ostream& err, bool json, const RuleArguments& rule, int count,
                     const std::string& from, time_t now);

enum class Control { Run, Suspend, Resume, Terminate, Kill };

// run, suspend, resume, terminate, kill [--delete].
ExitCode runControl(const CommandContext& context, Control action, const std::string& id, bool deleteOnKill);

// delete ID...
ExitCode runDelete(const CommandContext& context, const std::vector<std::string>& ids);

// scheduler status|start|stop.
ExitCode runScheduler(const CommandContext& context, const std::string& action);

}  // namespace Ctl
}  // namespace ZARN

#endif
