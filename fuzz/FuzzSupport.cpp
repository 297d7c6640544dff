/*
 * Provides scratch files, log redirection and failure reporting for fuzz targets. The first
 * scratchDir call creates the directory, records the process in g_owner and registers the exit
 * handler; later calls return the same string. The handler runs on a normal exit, so an abort, as
 * in fail, leaves the directory behind.
 */
#include "FuzzSupport.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <boost/filesystem.hpp>

#include "zarn/Logging.h"

namespace zarn_fuzz {

namespace {

std::string makeScratchDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base != nullptr && base[0] != '\0' ? base : "/tmp") + "/zarn-fuzz-XXXXXX";
  // mkdtemp replaces the six X characters in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (mkdtemp(name.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return name.data();
}

// Only the process that made the directory removes it: libFuzzer's fork
// and merge modes run the target in children that exit through here too.
pid_t g_owner = 0;

void removeScratchDir() {
  if (getpid() != g_owner) return;
  // With the error_code overload a failed removal does not throw, which inside an exit handler
  // would terminate the process.
  boost::system::error_code ignored;
  boost::filesystem::remove_all(scratchDir(), ignored);
}

}  // namespace

const std::string& scratchDir() {
  // Never destroyed: the exit handler that removes the directory reads it.
  static const std::string* dir = [] {
    std::string* made = new std::string(makeScratchDir());
    g_owner = getpid();
    std::atexit(removeScratchDir);
    return made;
  }();
  return *dir;
}

bool writeText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose stands first so the file is closed even after a short write; it also reports errors
  // from flushing buffered bytes.
  return std::fclose(file) == 0 && written;
}

std::string readText(const std::string& path) {
  std::string text;
  FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) return text;
  char buffer[4096];
  // A 5000-byte file arrives as 4096, then 904 bytes; the next read returns 0 and ends the loop,
  // as a read error would.
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, got);
  std::fclose(file);
  return text;
}

void requirePrivateRoot(const char* target) {
  const char* root = std::getenv("ZARN_ROOT");
  struct stat status;
  if (root == nullptr || root[0] == '\0' || stat(root, &status) != 0 || !S_ISDIR(status.st_mode)) {
    std::fprintf(stderr,
                 "%s: ZARN_ROOT must name an existing directory of this fuzz run "
                 "(scripts/run-fuzz.sh makes one)\n",
                 target);
    std::exit(2);
  }
}

void silenceLog() {
  ZARN::zarn_log_set_filename("/dev/null");
  // Set after the redirection, so the extra debug messages do not reach the earlier log
  // destination.
  ZARN::zarn_log_set_level(ZARN::ZARN_LOG_DEBUG);
}

void fail(const char* file, int line, const std::string& what) {
  std::fprintf(stderr, "\n%s:%d: property violated: %s\n", file, line, what.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zarn_fuzz
