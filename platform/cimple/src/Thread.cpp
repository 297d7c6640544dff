/*
 * Starts, joins and compares POSIX threads. Both create functions go through start and fill the
 * Thread only on success, and m_valid records whether its handle may be used.
 */
#include "cimple/Thread.h"

namespace cimple {

namespace {
// Returns 0, a pthread error number, or -1 when there is no procedure. The handle is written only
// when the thread was created.
int start(Thread_Proc proc, void* arg, bool detached, pthread_t& handle) {
  if (!proc) return -1;
  pthread_attr_t attr;
  int rc = pthread_attr_init(&attr);
  if (rc != 0) return rc;
  rc = pthread_attr_setdetachstate(&attr, detached ? PTHREAD_CREATE_DETACHED : PTHREAD_CREATE_JOINABLE);
  if (rc == 0) rc = pthread_create(&handle, &attr, proc, arg);
  pthread_attr_destroy(&attr);
  return rc;
}
}  // namespace

int Thread::create_detached(Thread& thread, Thread_Proc proc, void* arg) {
  pthread_t handle;
  int rc = start(proc, arg, true, handle);
  if (rc == 0) {
    thread.m_handle = handle;
    thread.m_valid = true;
  }
  return rc;
}

int Thread::create_joinable(Thread& thread, Thread_Proc proc, void* arg) {
  pthread_t handle;
  int rc = start(proc, arg, false, handle);
  if (rc == 0) {
    thread.m_handle = handle;
    thread.m_valid = true;
  }
  return rc;
}

int Thread::join(Thread& thread, void*& result) {
  if (!thread.m_valid) return -1;
  int rc = pthread_join(thread.m_handle, &result);
  // A thread may be joined once; a second call then gets -1 instead of reusing a dead handle.
  if (rc == 0) thread.m_valid = false;
  return rc;
}

Thread Thread::self() {
  Thread t;
  t.m_handle = pthread_self();
  t.m_valid = true;
  return t;
}

bool Thread::equal(const Thread& x) const {
  // An unset Thread equals nothing, not even itself.
  return m_valid && x.m_valid && pthread_equal(m_handle, x.m_handle) != 0;
}

}  // namespace cimple
