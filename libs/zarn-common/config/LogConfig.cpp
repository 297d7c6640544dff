// Loading the logging settings from the stack's common configuration file.
#include <cstdio>
#include <string>

#include "zarn/Config.h"
#include "zarn/InstallRoot.h"
#include "zarn/Logging.h"

namespace ZARN {

void zarn_log_loadconfig() {
  const std::string path = installPath("etc/zarn/zarn.xml");
  Config config;
  if (!config.addFile(path, true)) {
    std::fprintf(stderr, "Failed to load ZARN configuration file - %s\n", path.c_str());
  } else {
    std::string level;
    std::string file;
    config.get("log_level", level);
    config.get("log_file", file);
    // A key that is not found leaves its string empty, and that is still passed on.
    zarn_log_set_filename(file);
    zarn_log_set_level(level);
  }
  // Runs even when the file failed to load, and after the file's settings have been applied.
  zarn_log_loadenv();
}

}  // namespace ZARN
