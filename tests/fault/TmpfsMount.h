// A tiny tmpfs mounted over a directory for the length of a test, to give
// code a disk that fills up or turns read-only. Mounting needs root (CI runs
// as root); where it is not possible the test is skipped with the reason.
#ifndef ZARN_TESTS_FAULT_TMPFSMOUNT_H
#define ZARN_TESTS_FAULT_TMPFSMOUNT_H

#include <cstddef>
#include <string>

namespace fault_test {

class TmpfsMount {
 public:
  // Mounts a tmpfs of `bytes` (rounded up to pages) over `directory`, which
  // is made when missing. Check mounted() and skipReason().
  TmpfsMount(const std::string& directory, std::size_t bytes);
  // Unmounts, also while files on it are still open.
  ~TmpfsMount();
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  bool mounted() const { return m_mounted; }
  // Why it could not be mounted ("not root", "mount: Operation not permitted").
  const std::string& skipReason() const { return m_reason; }
  const std::string& directory() const { return m_directory; }

  // Fills every byte left with a filler file; false if the disk did not
  // fill up (it then holds less than `bytes` of filler).
  bool fill();
  // Removes the filler: the space is back.
  void drain();
  // Remounts read-only or writable again; true on success.
  bool setReadOnly(bool readOnly);

 private:
  std::string m_directory;
  std::string m_options;
  bool m_mounted = false;
  std::string m_reason;
};

// The names in `directory` (without "." and ".."), sorted.
std::string listDirectory(const std::string& directory);

}  // namespace fault_test

#endif
