/*
 * Lowers only the soft file-size limit and ignores SIGXFSZ, so that the destructor can put back
 * both saved settings.
 */
#include "support/FileSizeLimit.h"

namespace zarn_test {

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
  getrlimit(RLIMIT_FSIZE, &m_old);
  m_oldHandler = signal(SIGXFSZ, SIG_IGN);
  struct rlimit limit = m_old;
  limit.rlim_cur = bytes;
  setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &m_old);
  signal(SIGXFSZ, m_oldHandler);
}

}  // namespace zarn_test
