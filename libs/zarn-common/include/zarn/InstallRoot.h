// The one installation root of the stack.
//
// Every fixed path of the system ("etc/zarn/zarn.xml", "var/lib/zarn/core",
// the method-invocation tool, ...) lives under one root directory. It is
// "/opt/brivel" unless the environment variable ZARN_ROOT names another one;
// the variable is read once, when the library is loaded, so tests and
// self-contained set-ups can point the whole system at a directory of their own.
#ifndef ZARN_INSTALLROOT_H
#define ZARN_INSTALLROOT_H

#include <string>

namespace ZARN {

// The root when ZARN_ROOT names none.
constexpr const char* kDefaultInstallRoot = "/opt/brivel";

// The root directory, without a trailing slash ("/opt/brivel" by default).
const std::string& installRoot();

// installRoot() + "/" + relative; `relative` is given without a leading slash,
// for example installPath("etc/zarn/zarn.xml").
std::string installPath(const std::string& relative);

}  // namespace ZARN

#endif
