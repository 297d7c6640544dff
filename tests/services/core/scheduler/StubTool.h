// A stub of the method-invocation tool at its installed path, for tests that
// run jobs. It records each call's arguments; while the control file "hang"
// exists it starts a child, writes both pids to "pids" and waits for good;
// it waits while "hold" exists, prints as many bytes as "bulk" says, prints
// the control file "output" and exits with the number in "status" (0
// without it). Control files live in <root>/stub/.
#ifndef ZARN_TESTS_SCHEDULER_STUBTOOL_H
#define ZARN_TESTS_SCHEDULER_STUBTOOL_H

#include <string>
#include <vector>

namespace sched_test {

void installRecordingTool();
void removeTool();
void setToolOutput(const std::string& text);
void setToolStatus(int status);
void holdTool(bool hold);
// Makes the next calls hang (see above) or not.
void hangTool(bool hang);
// The pids a hanging call wrote (the tool's and its child's); empty until one did.
std::vector<int> hangingPids();
// Makes the calls print `bytes` bytes of 'x' before the output (0: none).
void setToolBulkOutput(unsigned long long bytes);
// Each call's arguments, in no particular order; `finished` only those whose
// tool has ended.
std::vector<std::vector<std::string>> toolCalls(bool finished = false);
// Forgets the calls and the control files.
void clearToolCalls();

// Lays the core service's installed files and logging settings (level info,
// into <root>/var/log/zarn/zarn.log) into the installation root `root`,
// unless they are there already.
void layOutCoreService(const std::string& root);

}  // namespace sched_test

#endif
