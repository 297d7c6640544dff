// Mutual exclusion.
#ifndef CIMPLE_MUTEX_H
#define CIMPLE_MUTEX_H

#include <pthread.h>

namespace cimple {

// A mutex, recursive unless made with false: a recursive one may be locked
// again by the thread holding it and is released by as many unlocks.
class Mutex {
 public:
  explicit Mutex(bool recursive = true);
  ~Mutex();
  Mutex(const Mutex&) = delete;
  Mutex& operator=(const Mutex&) = delete;

  void lock();
  void unlock();
  // True when the lock was taken without waiting.
  bool try_lock();

  bool recursive() const { return m_recursive; }

 private:
  pthread_mutex_t m_mutex;
  bool m_recursive;
};

}  // namespace cimple

#endif  // CIMPLE_MUTEX_H
