// Scope guard of a Mutex.
#ifndef CIMPLE_AUTO_MUTEX_H
#define CIMPLE_AUTO_MUTEX_H

#include "cimple/Mutex.h"

namespace cimple {

// Holds a mutex for the length of a scope.
class Auto_Mutex {
 public:
  explicit Auto_Mutex(Mutex& mutex) : m_mutex(mutex) { m_mutex.lock(); }
  ~Auto_Mutex() { m_mutex.unlock(); }
  Auto_Mutex(const Auto_Mutex&) = delete;
  Auto_Mutex& operator=(const Auto_Mutex&) = delete;

 private:
  Mutex& m_mutex;
};

}  // namespace cimple

#endif  // CIMPLE_AUTO_MUTEX_H
