// Runs a program to its end with the given standard input and collects
// what it wrote. A program that runs past the deadline is killed.
#ifndef ZARN_TESTS_HOST_CIMXML_COMMAND_H
#define ZARN_TESTS_HOST_CIMXML_COMMAND_H

#include <string>
#include <vector>

namespace cimd_test {

struct CommandResult {
  int exitCode = -1;  // -1 when it did not end by itself
  std::string out;
  std::string err;
};

CommandResult runCommand(const std::vector<std::string>& argv, const std::string& input = std::string(),
                         int timeoutSeconds = 60);

// sblim-wbemcli with the arguments.
CommandResult wbemcli(const std::vector<std::string>& arguments);

}  // namespace cimd_test

#endif
