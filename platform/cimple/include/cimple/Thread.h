// Threads.
#ifndef CIMPLE_THREAD_H
#define CIMPLE_THREAD_H

#include <pthread.h>

namespace cimple {

typedef void* (*Thread_Proc)(void* arg);

// A thread handle. A detached thread cannot be joined; its handle only
// identifies it.
class Thread {
 public:
  Thread() = default;

  // Starts proc(arg) on a new detached thread. 0 on success, otherwise the
  // system's error number (and the handle is left as it was).
  static int create_detached(Thread& thread, Thread_Proc proc, void* arg);

  // Starts a thread that join() waits for. 0 on success.
  static int create_joinable(Thread& thread, Thread_Proc proc, void* arg);
  // Waits for a joinable thread and stores its result. 0 on success.
  static int join(Thread& thread, void*& result);

  static Thread self();
  bool equal(const Thread& x) const;

 private:
  pthread_t m_handle{};
  bool m_valid = false;
};

}  // namespace cimple

#endif  // CIMPLE_THREAD_H
