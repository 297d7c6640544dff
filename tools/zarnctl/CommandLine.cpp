#include "zarnctl/CommandLine.h"

#include <CLI/CLI.hpp>

#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "cimclient/FailureLine.h"
#include "zarn/Logging.h"
#include "zarnctl/Commands.h"
#include "zarnctl/HostCalls.h"
#include "zarnctl/Job.h"

namespace ZARN {
namespace Ctl {

namespace {

const char kVersion[] = "zarnctl 1";

void addRuleOptions(CLI::App& command, RuleArguments& rule) {
  command.add_option("--at", rule.at, "time of day, HH:MM or HH:MM:SS (default 00:00)");
  command.add_option("--weekday", rule.weekday, "Mon, Tue, Wed, Thu, Fri, Sat or Sun");
  command.add_option("--day", rule.day, "day of the month, 1 to 31");
  command.add_option("--month", rule.month, "Jan to Dec (needs --day)");
}

// The IDs of every job the user may see, one a line, for the shell's completion.
ExitCode printIds(const CommandContext& context) {
  const InstancesReply reply = enumerateInstances(context.connection, kJobClass, {"InstanceID"});
  if (reply.code != kDone) return reply.code;
  for (const CimClient::CimInstance& instance : reply.instances)
    context.out << shortIdOf(instance.text("InstanceID")) << "\n";
  return kDone;
}

}  // namespace

int runCommandLine(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
  // The schedule calculation logs as the scheduler does; here its lines
  // would only repeat what zarnctl prints.
  g_zarn_log_level = ZARN_LOG_NONE;

  CLI::App app{"zarnctl: list, create, preview and control the scheduled jobs of a ZARN CIM host.", "zarnctl"};
  app.require_subcommand(1, 1);
  app.fallthrough(true);
  app.set_version_flag("--version", kVersion);

  ConnectionOptions connection;
  std::string output = "table";
  app.add_option("--url", connection.url,
                 "the host, http[s]://HOST[:PORT] (default: cim_url of etc/zarn/zarn.xml, else http://localhost:5988)");
  app.add_option("--namespace", connection.nameSpace, "the CIM namespace (default root/cimv2)");
  app.add_option("--user", connection.user, "the user to log in as");
  app.add_option("--password-file", connection.passwordFile,
                 "a file (mode 0600) holding the password; else the environment variable ZARN_PASSWORD");
  app.add_option("--cacert", connection.caFile, "PEM file of the CAs that vouch for an https host");
  app.add_flag("--insecure", connection.insecure, "do not check an https host's certificate");
  app.add_option("--output,-o", output, "table or json")->check(CLI::IsMember({"table", "json"}));

  bool all = false;
  CLI::App* list = app.add_subcommand("list", "the jobs that will run again, by next run");
  list->add_flag("--all,-a", all, "also suspended jobs and finished ones still kept");

  std::string id;
  CLI::App* show = app.add_subcommand("show", "every property of one job");
  show->add_option("ID", id, "the job's ID (as list prints it) or InstanceID")->required();

  CreateArguments create;
  CLI::App* createCommand = app.add_subcommand("create", "schedule a job that invokes METHOD on OBJECTPATH");
  addRuleOptions(*createCommand, create.rule);
  CLI::Option* runs = createCommand->add_option("--runs", create.runs, "how many times it runs (default 1)");
  CLI::Option* unlimited = createCommand->add_flag("--unlimited", create.unlimited, "run without a limit");
  runs->excludes(unlimited);
  createCommand->add_option("OBJECTPATH", create.objectPath, "root/cimv2:Class.Key=\"value\"")->required();
  createCommand->add_option("METHOD", create.method, "the method to invoke")->required();

  RuleArguments calendarRule;
  int count = 5;
  std::string from;
  CLI::App* calendar = app.add_subcommand("calendar", "the next times of a rule, computed here (no host)");
  addRuleOptions(*calendar, calendarRule);
  calendar->add_option("--count,-n", count, "how many times (default 5)");
  calendar->add_option("--from", from, "compute from this local time, YYYY-MM-DD HH:MM[:SS] (default now)");

  struct ControlCommand {
    const char* name;
    Control action;
    const char* help;
  };
  const ControlCommand controls[] = {
      {"run", Control::Run, "run the job now"},
      {"suspend", Control::Suspend, "keep the job from running until resumed"},
      {"resume", Control::Resume, "let a suspended job run again"},
      {"terminate", Control::Terminate, "end the job's run in progress (SIGTERM) and the job"},
      {"kill", Control::Kill, "kill the job's run in progress (SIGKILL) and the job"},
  };
  std::map<CLI::App*, Control> controlCommands;
  bool deleteOnKill = false;
  for (const ControlCommand& control : controls) {
    CLI::App* command = app.add_subcommand(control.name, control.help);
    command->add_option("ID", id, "the job's ID (as list prints it) or InstanceID")->required();
    if (control.action == Control::Kill) command->add_flag("--delete", deleteOnKill, "delete the job as well");
    controlCommands[command] = control.action;
  }

  std::vector<std::string> ids;
  CLI::App* remove = app.add_subcommand("delete", "delete jobs");
  remove->add_option("ID", ids, "the jobs' IDs (as list prints them) or InstanceIDs")->required();

  std::string schedulerAction;
  CLI::App* scheduler = app.add_subcommand("scheduler", "the scheduler service: status, start or stop");
  scheduler->add_option("ACTION", schedulerAction, "status, start or stop")
      ->required()
      ->check(CLI::IsMember({"status", "start", "stop"}));

  CLI::App* idsCommand = app.add_subcommand("__ids", "job IDs for the shell's completion");
  idsCommand->group("");

  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    out << app.help();
    return kDone;
  } catch (const CLI::CallForAllHelp&) {
    out << app.help("", CLI::AppFormatMode::All);
    return kDone;
  } catch (const CLI::CallForVersion&) {
    out << kVersion << "\n";
    return kDone;
  } catch (const CLI::ParseError& error) {
    if (error.get_exit_code() == 0) {
      out << app.help();
      return kDone;
    }
    err << "zarnctl: USAGE_ERROR: " << CimClient::oneLine(error.what()) << "\n"
        << "Run 'zarnctl --help' for the commands and options.\n";
    return kUsage;
  }

  const time_t now = std::time(nullptr);
  const bool json = output == "json";
  if (calendar->parsed()) return runCalendar(out, err, json, calendarRule, count, from, now);

  Connection host;
  std::string failure;
  if (!host.open(connection, failure)) {
    err << "zarnctl: " << failure;
    return kUsage;
  }
  if (connection.insecure && host.endpoint().compare(0, 8, "https://") == 0)
    err << "zarnctl: warning: --insecure: the certificate of " << host.endpoint()
        << " is not checked, so anyone in between may read the password\n";
  CommandContext context{host, out, err, json, standardOutputTerminal(), now};
  if (list->parsed()) return runList(context, all);
  if (show->parsed()) return runShow(context, id);
  if (createCommand->parsed()) return runCreate(context, create);
  if (remove->parsed()) return runDelete(context, ids);
  if (scheduler->parsed()) return runScheduler(context, schedulerAction);
  if (idsCommand->parsed()) return printIds(context);
  for (const auto& control : controlCommands)
    if (control.first->parsed()) return runControl(context, control.second, id, deleteOnKill);
  return kUsage;
}

}  // namespace Ctl
}  // namespace ZARN
