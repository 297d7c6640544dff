#include "zarn/StringFile.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <fstream>

#include "zarn/AtomicFile.h"
#include "zarn/Logging.h"

namespace ZARN {

bool StringFile::load(const std::string& path) {
  m_filePath = path;
  m_lines.clear();
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open()) return false;
  // getline keeps lines of any length whole; only the "\n" is removed, so a
  // carriage return stays at the end of its line.
  std::string line;
  while (std::getline(in, line)) m_lines.push_back(line);
  return true;
}

bool StringFile::save(const std::string& path) {
  std::string text;
  for (const std::string& line : m_lines) {
    text += line;
    text += '\n';
  }
  return writeWhole(path, text);
}

bool StringFile::writeWhole(const std::string& path, const std::string& text) {
  // A device or a pipe is written to as it is; only a file is replaced.
  struct stat status;
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (writeInPlace(path, text)) return true;
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to write file " << path);
    return false;
  }
  // Crash-safe: a full disk or a crash halfway leaves the previous file
  // whole, where a rewrite in place would have truncated it.
  AtomicWriteResult result = writeFileAtomically(path, text);
  if (result.ok) return true;
  if (!result.created && (result.errorNumber == EACCES || result.errorNumber == EPERM) &&
      writeInPlace(path, text)) {
    return true;  // the directory takes no new files, the file itself may be written
  }
  ZARN_LOG(ZARN_LOG_ERROR, "Failed to write file " << path);
  return false;
}

bool StringFile::writeInPlace(const std::string& path, const std::string& text) {
  FILE* file = fopen(path.c_str(), "we");
  if (file == nullptr) return false;
  const bool written = fwrite(text.data(), 1, text.size(), file) == text.size();
  // A full disk shows only when the buffer is flushed: check the close too,
  // so that a truncated file is not reported as saved.
  return fclose(file) == 0 && written;
}

bool StringFile::save() { return save(m_filePath); }

}  // namespace ZARN
