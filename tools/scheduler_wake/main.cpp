// zarn-scheduler-wake: asks the CIM broker for the scheduler service until it
// answers, so that a broker that starts providers on demand brings up the
// scheduler (see WakeTool.h).
#include <curl/curl.h>

#include <iostream>
#include <string>
#include <vector>

#include "cimclient/ExitStatus.h"
#include "scheduler_wake/WakeTool.h"

int main(int argc, char** argv) {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::cerr << "zarn-scheduler-wake: CONNECTION_ERROR: cannot initialise libcurl\n";
    return ZARN::CimClient::kExitConnection;
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = ZARN::Wake::runSchedulerWake(arguments, std::cout, std::cerr);
  std::cout.flush();
  curl_global_cleanup();
  return status;
}
