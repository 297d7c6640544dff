// zarn_invoke_method: invokes one CIM method through the broker's CIM-XML
// interface and reports the outcome on standard output.
#include <curl/curl.h>

#include <iostream>
#include <string>
#include <vector>

#include "invoke_method/InvokeReport.h"
#include "invoke_method/InvokeTool.h"

int main(int argc, char** argv) {
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
    std::cout << "CONNECTION_ERROR: cannot initialise libcurl\n";
    return ZARN::Invoke::kExitConnection;
  }
  std::vector<std::string> arguments(argv + 1, argv + argc);
  int status = ZARN::Invoke::runInvokeMethod(arguments, std::cout);
  std::cout.flush();
  curl_global_cleanup();
  return status;
}
