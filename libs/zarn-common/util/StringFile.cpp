#include "zarn/StringFile.h"

#include <cstdio>
#include <fstream>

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
  FILE* file = fopen(path.c_str(), "we");
  if (file == nullptr) {
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to write file " << path);
    return false;
  }
  bool written = true;
  for (const std::string& line : m_lines) {
    if (fwrite(line.data(), 1, line.size(), file) != line.size() || fputc('\n', file) == EOF) {
      written = false;
      break;
    }
  }
  // A full disk shows only when the buffer is flushed: check the close too,
  // so that a truncated file is not reported as saved.
  written = fclose(file) == 0 && written;
  if (!written) {
    ZARN_LOG(ZARN_LOG_ERROR, "Failed to write file " << path);
    return false;
  }
  return true;
}

bool StringFile::save() { return save(m_filePath); }

}  // namespace ZARN
