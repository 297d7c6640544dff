/*
 * Puts a shell script in the place of the method-invocation tool; it records its arguments and
 * then acts as files in the stub directory tell it. Tests steer it by creating and deleting those
 * files, and learn of its runs by listing the call files. This state lies on disk and outlasts a
 * test unless it is reset: clearToolCalls drops calls, output, status and hold, and holdTool drops
 * hang, pids and bulk.
 */
#include "StubTool.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include <zarn/InstallRoot.h>

#include "support/TempDir.h"

namespace sched_test {

namespace {

const char TOOL[] = "share/zarn/zarn_invoke_method";

std::string control(const std::string& name) { return ZARN::installRoot() + "/stub/" + name; }

// Each part ends with a NUL, so empty arguments survive: a, NUL, NUL, b, NUL gives "a", "" and
// "b". Text after the last NUL is dropped.
std::vector<std::string> splitNul(const std::string& text) {
  std::vector<std::string> parts;
  std::string::size_type start = 0;
  for (std::string::size_type end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    parts.push_back(text.substr(start, end - start));
  return parts;
}

}  // namespace

void layOutCoreService(const std::string& base) {
  const std::string core = base + "/var/lib/zarn/core";
  if (access((core + "/service.xml").c_str(), F_OK) == 0) return;  // a restarted process keeps its store
  const std::string data = ZARN_CORE_DATA_DIR;
  zarn_test::writeFile(core + "/service.xml", zarn_test::readFile(data + "/core/service.xml"));
  zarn_test::writeFile(core + "/provider/provider.xml", zarn_test::readFile(data + "/core/provider/provider.xml"));
  zarn_test::writeFile(base + "/etc/zarn/zarn.xml",
                       "<ZARN-service><properties>"
                       "<property name=\"log_level\" value=\"info\"/>"
                       "<property name=\"log_file\" value=\"" + base + "/var/log/zarn/zarn.log\"/>"
                       "</properties></ZARN-service>\n");
  zarn_test::writeFile(base + "/var/log/zarn/.keep", "");
  zarn_test::writeFile(base + "/stub/calls/.keep", "");
}

// The script finds the stub directory by cutting its own relative path off $0, so that path must
// stay equal to TOOL. A run's file goes from .call.X to call.X once its arguments are complete,
// and to call.X.done after the output is written. A hanging run leaves before that last step and
// so never counts as finished.
void installRecordingTool() {
  const std::string path = ZARN::installPath(TOOL);
  zarn_test::writeFile(path,
                       "#!/bin/sh\n"
                       "d=\"${0%/share/zarn/zarn_invoke_method}/stub\"\n"
                       // Written under a hidden name and renamed: a test that
                       // lists the calls never reads one half written.
                       "t=$(mktemp \"$d/calls/.call.XXXXXX\") || exit 99\n"
                       "printf '%s\\0' \"$@\" > \"$t\"\n"
                       "f=\"$d/calls/call.${t##*/.call.}\"\n"
                       "mv \"$t\" \"$f\"\n"
                       "if [ -f \"$d/hang\" ]; then\n"
                       "  sleep 600 & echo \"$$ $!\" > \"$d/pids.tmp\"; mv \"$d/pids.tmp\" \"$d/pids\"; wait; exit 0\n"
                       "fi\n"
                       "while [ -f \"$d/hold\" ]; do sleep 0.01; done\n"
                       "[ -f \"$d/bulk\" ] && head -c \"$(cat \"$d/bulk\")\" /dev/zero | tr '\\0' x\n"
                       "[ -f \"$d/output\" ] && cat \"$d/output\"\n"
                       "mv \"$f\" \"$f.done\"\n"
                       "[ -f \"$d/status\" ] && exit \"$(cat \"$d/status\")\"\n"
                       "exit 0\n");
  chmod(path.c_str(), 0755);
}

void removeTool() { unlink(ZARN::installPath(TOOL).c_str()); }

void setToolOutput(const std::string& text) {
  if (text.empty())
    unlink(control("output").c_str());
  else
    zarn_test::writeFile(control("output"), text);
}

void setToolStatus(int status) { zarn_test::writeFile(control("status"), std::to_string(status)); }

// Either value also clears hang, pids and bulk, so call this before hangTool or setToolBulkOutput,
// not after.
void holdTool(bool hold) {
  if (hold)
    zarn_test::writeFile(control("hold"), "");
  else
    unlink(control("hold").c_str());
  unlink(control("hang").c_str());
  unlink(control("pids").c_str());
  unlink(control("bulk").c_str());
}

void hangTool(bool hang) {
  if (hang) {
    // Old pids go first, so that hangingPids stays empty until a new run has reported its shell
    // and its sleep.
    unlink(control("pids").c_str());
    zarn_test::writeFile(control("hang"), "");
  } else {
    // A run that already hangs does not look at this file again; only later runs are affected.
    unlink(control("hang").c_str());
  }
}

std::vector<int> hangingPids() {
  std::vector<int> pids;
  std::istringstream in(zarn_test::readFile(control("pids")));
  for (int pid; in >> pid;) pids.push_back(pid);
  return pids;
}

void setToolBulkOutput(unsigned long long bytes) {
  if (bytes == 0)
    unlink(control("bulk").c_str());
  else
    zarn_test::writeFile(control("bulk"), std::to_string(bytes));
}

// The order is that of readdir, not the order in which the calls were made. With `finished` false,
// runs still in progress are included.
std::vector<std::vector<std::string>> toolCalls(bool finished) {
  std::vector<std::vector<std::string>> calls;
  DIR* dir = opendir(control("calls").c_str());
  if (dir == nullptr) return calls;
  while (struct dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.compare(0, 5, "call.") != 0) continue;
    const bool done = name.size() > 5 && name.substr(name.size() - 5) == ".done";
    if (finished && !done) continue;
    calls.push_back(splitNul(zarn_test::readFile(control("calls/" + name))));
  }
  closedir(dir);
  return calls;
}

void clearToolCalls() {
  zarn_test::removeTree(control("calls"));
  // The directory must be there again before the next run: without it mktemp fails and the script
  // exits with 99, unrecorded.
  mkdir(control("calls").c_str(), 0755);
  unlink(control("output").c_str());
  unlink(control("status").c_str());
  unlink(control("hold").c_str());
}

}  // namespace sched_test
