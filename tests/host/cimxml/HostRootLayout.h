// An installation root for zarn-cimd and the module it loads, laid out the
// way an installation leaves it: the core service's files, the logging and
// tool settings, and the method-invocation tool at its installed path.
#ifndef ZARN_TESTS_HOST_CIMXML_HOSTROOTLAYOUT_H
#define ZARN_TESTS_HOST_CIMXML_HOSTROOTLAYOUT_H

#include <string>
#include <vector>

namespace cimd_test {

// Lays out `root`. `toolSettings` are more properties of etc/zarn/zarn.xml
// (cim_url, cim_user, ...), as name and value pairs.
void layOutRoot(const std::string& root,
                const std::vector<std::pair<std::string, std::string>>& toolSettings = {});

// Writes etc/zarn/zarn.xml: the logging settings and `toolSettings`.
void writeStackSettings(const std::string& root,
                        const std::vector<std::pair<std::string, std::string>>& toolSettings);

// The MOF files the host reads by default, in the source tree and in their
// order: qualifiers, base classes, the module's classes, interop classes.
std::vector<std::string> shippedMofFiles();

// The arguments that point zarn-cimd at the build tree's module and the
// source tree's schema files, on any free port.
std::vector<std::string> hostArguments();

// Adds a user to a password file through zarn-cimd-passwd; true on success.
bool addUser(const std::string& passwordFile, const std::string& user, const std::string& password);

// The directory of the authentication provider's session files.
std::string sessionDirectory(const std::string& root);

}  // namespace cimd_test

#endif
