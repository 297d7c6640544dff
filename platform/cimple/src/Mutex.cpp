/*
 * Wraps a pthread mutex that is recursive or normal, as chosen at construction.
 */
#include "cimple/Mutex.h"

#include <cassert>

namespace cimple {

Mutex::Mutex(bool recursive) : m_recursive(recursive) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // A thread that locks a normal mutex twice blocks itself; a recursive one needs an unlock for
  // each lock.
  pthread_mutexattr_settype(&attr, recursive ? PTHREAD_MUTEX_RECURSIVE : PTHREAD_MUTEX_NORMAL);
  pthread_mutex_init(&m_mutex, &attr);
  pthread_mutexattr_destroy(&attr);
}

Mutex::~Mutex() { pthread_mutex_destroy(&m_mutex); }

void Mutex::lock() {
  int rc = pthread_mutex_lock(&m_mutex);
  assert(rc == 0);
  (void)rc;
}

void Mutex::unlock() {
  int rc = pthread_mutex_unlock(&m_mutex);
  assert(rc == 0);
  (void)rc;
}

// False covers any error, not just a mutex that is held.
bool Mutex::try_lock() { return pthread_mutex_trylock(&m_mutex) == 0; }

}  // namespace cimple
