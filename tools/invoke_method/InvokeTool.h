// The whole run of zarn_invoke_method, apart from the process: read the
// command line, the settings and the password, make the call, print the
// outcome (see InvokeReport.h) and give the exit status.
#ifndef ZARN_TOOLS_INVOKE_METHOD_INVOKETOOL_H
#define ZARN_TOOLS_INVOKE_METHOD_INVOKETOOL_H

#include <ostream>
#include <string>
#include <vector>

namespace ZARN {
namespace Invoke {

// `arguments` without the program name: "-c" OBJECTPATH "-m" METHOD (also
// written "-cOBJECTPATH"), or "-h" for the usage text. Everything is printed
// on `out`.
int runInvokeMethod(const std::vector<std::string>& arguments, std::ostream& out);

extern const char* const kUsage;

}  // namespace Invoke
}  // namespace ZARN

#endif
