/*
 * Fills a directory with the files a host needs and supplies the arguments that point the host at
 * the built module and schema. layOutRoot() copies the core service files, has
 * writeStackSettings() write the settings and links the invocation tool into place.
 * hostArguments() does not depend on that root, while sessionDirectory() names a path below it.
 */
#include "HostRootLayout.h"

#include <sys/stat.h>
#include <unistd.h>

#include "Command.h"
#include "support/TempDir.h"

namespace cimd_test {

void layOutRoot(const std::string& root, const std::vector<std::pair<std::string, std::string>>& toolSettings) {
  const std::string data = ZARN_CORE_DATA_DIR;
  const std::string core = root + "/var/lib/zarn/core";
  zarn_test::writeFile(core + "/service.xml", zarn_test::readFile(data + "/core/service.xml"));
  zarn_test::writeFile(core + "/provider/provider.xml", zarn_test::readFile(data + "/core/provider/provider.xml"));
  writeStackSettings(root, toolSettings);
  zarn_test::writeFile(root + "/var/log/zarn/.keep", "");
  // Writing the tool's path of a root laid out before would write through
  // its link, into the built tool.
  zarn_test::writeFile(root + "/share/zarn/.keep", "");
  const std::string tool = root + "/share/zarn/zarn_invoke_method";
  // symlink() fails when the path exists, so a link from an earlier layout has to go first;
  // unlink() removes the link and not the tool it points to.
  unlink(tool.c_str());
  symlink(ZARN_INVOKE_TOOL, tool.c_str());
}

void writeStackSettings(const std::string& root,
                        const std::vector<std::pair<std::string, std::string>>& toolSettings) {
  // The text is built from scratch on each call, so settings from an earlier call are not merged
  // in. Names and values go in unescaped.
  std::string settings =
      "<ZARN-service><properties>"
      "<property name=\"log_level\" value=\"warn\"/>"
      "<property name=\"log_file\" value=\"" + root + "/var/log/zarn/zarn.log\"/>";
  for (const auto& s : toolSettings) settings += "<property name=\"" + s.first + "\" value=\"" + s.second + "\"/>";
  settings += "</properties></ZARN-service>\n";
  zarn_test::writeFile(root + "/etc/zarn/zarn.xml", settings);
}

std::vector<std::string> shippedMofFiles() {
  const std::string schema = std::string(ZARN_SCHEMA_DIR) + "/ZARN_Internal_Module";
  return {schema + "-qualifiers.mof", schema + "-base.mof", schema + ".mof", schema + "-interop.mof"};
}

std::vector<std::string> hostArguments() {
  const std::string schema = ZARN_SCHEMA_DIR;
  std::string classFiles;
  // Joins the paths with single spaces and no leading one, keeping the order of shippedMofFiles().
  for (const std::string& f : shippedMofFiles()) classFiles += (classFiles.empty() ? "" : " ") + f;
  // Port 0 leaves the choice to the system, which is why the real port has to be read from the
  // host's output.
  return {"--set", "port=0",
          "--set", std::string("module_directory=") + ZARN_MODULE_DIR,
          "--set", "registration_file=" + schema + "/ZARN_Internal_Module.reg",
          "--set", "class_files=" + classFiles};
}

bool addUser(const std::string& passwordFile, const std::string& user, const std::string& password) {
  // The password goes through standard input, ended by a newline, and so stays out of the argument
  // list.
  const CommandResult r = runCommand({ZARN_CIMD_PASSWD_PROGRAM, "-f", passwordFile, user}, password + "\n");
  return r.exitCode == 0;
}

// The trailing slash lets a caller append a file name directly.
std::string sessionDirectory(const std::string& root) { return root + "/var/lib/zarn/core/session/"; }

}  // namespace cimd_test
