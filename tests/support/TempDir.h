// Temporary directories for tests.
#ifndef ZARN_TESTS_SUPPORT_TEMPDIR_H
#define ZARN_TESTS_SUPPORT_TEMPDIR_H

#include <string>

namespace zarn_test {

// Makes a new empty directory under $TMPDIR (or /tmp); empty text on failure.
std::string makeTempDir(const std::string& prefix);

// Removes a directory tree; a missing path is no error.
void removeTree(const std::string& path);

// Writes `text` to `path`, creating parent directories; true on success.
bool writeFile(const std::string& path, const std::string& text);

// The whole content of `path`, or the empty text when it cannot be read.
std::string readFile(const std::string& path);

// A directory that lives as long as the object.
class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "zarn-test");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return m_path; }
  std::string file(const std::string& name) const { return m_path + "/" + name; }

 private:
  std::string m_path;
};

}  // namespace zarn_test

#endif
