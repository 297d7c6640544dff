#include "zarn/Logging.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "zarn/LogText.h"
#include "zarn/Util.h"

namespace ZARN {

// The threshold is constant-initialised. The two strings are made before any
// other object of this library (init_priority), so code that logs while the
// library's own globals are being built finds them ready; modules that link
// the library are initialised after it anyway.
int g_zarn_log_level = ZARN_LOG_WARN;
std::string g_zarn_log_file_name __attribute__((init_priority(101)));
std::string g_zarn_log_module __attribute__((init_priority(101)));

namespace {

const char* levelName(int level) {
  switch (level) {
    case ZARN_LOG_DEBUG: return "DEBUG";
    case ZARN_LOG_INFO: return "INFO";
    case ZARN_LOG_WARN: return "WARN";
    case ZARN_LOG_ERROR: return "ERROR";
    default: return "unknown";
  }
}

// Local wall-clock time, "%d/%m/%Y %H:%M:%S"; empty when the clock or the
// conversion fails (the line then starts with a blank).
std::string timeStamp() {
  char buffer[20] = {0};
  struct timeval now;
  if (gettimeofday(&now, nullptr) != 0) return std::string();
  time_t seconds = now.tv_sec;
  struct tm broken;
  if (localtime_r(&seconds, &broken) == nullptr) return std::string();
  if (strftime(buffer, sizeof buffer, "%d/%m/%Y %H:%M:%S", &broken) == 0) return std::string();
  return buffer;
}

// Appends the whole line with one write() on an O_APPEND descriptor, so that
// concurrent writers (threads or processes) never interleave inside a line.
// A log file this process makes is readable by its group (the operators who
// read logs) and nobody else, whatever the umask; one that is there already
// keeps the mode it was given.
const mode_t kLogFileMode = 0640;

int openLogFile(const std::string& path) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, kLogFileMode);
    if (fd >= 0) {
      fchmod(fd, kLogFileMode);
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd >= 0 || errno != ENOENT) return fd;
    // Removed between the two opens (a log rotation): make it again.
  }
  return -1;
}

bool appendToFile(const std::string& path, const std::string& line) {
  int fd = openLogFile(path);
  if (fd < 0) return false;
  const char* data = line.data();
  size_t left = line.size();
  while (left > 0) {
    ssize_t written = write(fd, data, left);
    if (written < 0) {
      if (errno == EINTR) continue;
      break;  // a full disk is not reported: logging never fails its caller
    }
    data += written;
    left -= static_cast<size_t>(written);
  }
  close(fd);
  return true;
}

void writeToStream(FILE* stream, const std::string& line) {
  fwrite(line.data(), 1, line.size(), stream);
  fflush(stream);
}

}  // namespace

void zarn_log_message(int level, const char* /*module*/, const char* /*file*/,
                      unsigned int /*line*/, const char* /*function*/, const char* text) {
  std::string line = timeStamp();
  line += " [";
  line += levelName(level);
  line += "] ";
  // Whatever the text holds stays on this one line and cannot act on a
  // terminal that shows the log.
  if (text != nullptr) appendLogText(line, text, std::strlen(text));
  line += '\n';

  const std::string& destination = g_zarn_log_file_name;
  if (destination == "stdout") {
    writeToStream(stdout, line);
    return;
  }
  if (destination == "stderr") {
    writeToStream(stderr, line);
    return;
  }
  if (!destination.empty()) {
    if (appendToFile(destination, line)) return;
    fprintf(stderr, "Couldn't open log file %s\n", destination.c_str());
  }
  writeToStream(level > ZARN_LOG_INFO ? stderr : stdout, line);
}

void zarn_log_set_level(int level) {
  if (level < ZARN_LOG_DEBUG || level > ZARN_LOG_NONE) {
    fprintf(stderr, "Invalid log level - %d\n", level);
    return;
  }
  g_zarn_log_level = level;
}

void zarn_log_set_level(const std::string& name) {
  const std::string lower = Util::tolowerString(name);
  if (lower == "n" || lower == "none") {
    g_zarn_log_level = ZARN_LOG_NONE;
  } else if (lower == "d" || lower == "debug") {
    g_zarn_log_level = ZARN_LOG_DEBUG;
  } else if (lower == "i" || lower == "info") {
    g_zarn_log_level = ZARN_LOG_INFO;
  } else if (lower == "w" || lower == "warning" || lower == "warn") {
    g_zarn_log_level = ZARN_LOG_WARN;
  } else if (lower == "e" || lower == "error") {
    g_zarn_log_level = ZARN_LOG_ERROR;
  } else {
    fprintf(stderr, "Invalid log level - %s\n", name.c_str());
  }
}

void zarn_log_set_filename(const std::string& name) { g_zarn_log_file_name = name; }

void zarn_log_set_default_module(const std::string& module) { g_zarn_log_module = module; }

void zarn_log_loadenv() {
  if (const char* level = std::getenv("ZARN_LOG_LEVEL")) zarn_log_set_level(std::string(level));
  if (const char* file = std::getenv("ZARN_LOG_FILE")) zarn_log_set_filename(file);
}

}  // namespace ZARN
