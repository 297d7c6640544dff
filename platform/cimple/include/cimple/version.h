// The framework's version word. Every unit that includes the framework reads
// it at load, so a module only loads together with the framework version it
// was built for: a missing word is an unresolved symbol.
#ifndef CIMPLE_VERSION_H
#define CIMPLE_VERSION_H

extern "C" const int __cimple_version_1_1_0;

namespace cimple {
namespace {
[[gnu::used]] const int cimple_version_of_this_unit = __cimple_version_1_1_0;
}  // namespace
}  // namespace cimple

#endif  // CIMPLE_VERSION_H
