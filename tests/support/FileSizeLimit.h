// Makes writes beyond `bytes` fail with EFBIG (instead of killing the
// process) while the object lives: a full disk, as far as a writer can tell.
#ifndef ZARN_TESTS_SUPPORT_FILESIZELIMIT_H
#define ZARN_TESTS_SUPPORT_FILESIZELIMIT_H

#include <signal.h>
#include <sys/resource.h>

namespace zarn_test {

class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  struct rlimit m_old;
  sighandler_t m_oldHandler;
};

}  // namespace zarn_test

#endif
