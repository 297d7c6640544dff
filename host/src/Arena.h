// Memory of the broker side. Every encapsulated object handed to a provider
// is a C++ object derived from ObjectBase whose CMPI struct points back to it
// through hdl. Who frees it:
//   - an object made during a request lives in that request's Arena and is
//     freed when the request ends, or earlier by release();
//   - the broker's own request objects (context, result, arguments) and the
//     parts of a value held by another object are pinned: release() on them
//     is accepted and does nothing, their holder frees them;
//   - a clone belongs to whoever asked for it and lives until release().
// Objects made on a thread outside any request go to a process-wide arena
// that lives until the process ends.
#ifndef ZARN_HOST_ARENA_H
#define ZARN_HOST_ARENA_H

#include <memory>
#include <mutex>
#include <unordered_set>

#include "zcmpi/types.h"

namespace ZARN {
namespace Host {

class Arena;

class ObjectBase {
 public:
  ObjectBase() = default;
  ObjectBase(const ObjectBase&) = delete;
  ObjectBase& operator=(const ObjectBase&) = delete;
  virtual ~ObjectBase() = default;

  Arena* arena = nullptr;
  bool pinned = false;
};

// How a newly made object is owned.
enum class Ownership {
  Request,  // the current request's arena (release() frees it early)
  Pinned,   // the current request's arena, release() ignored
  Owned,    // a part of another object, which deletes it; release() ignored
  Caller,   // nobody: release() frees it (clones)
};

class Arena {
 public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  ~Arena();

  // The arena of the request running on this thread (or the process-wide one).
  static Arena& current();

  // Makes this arena current on the calling thread for its lifetime.
  class Scope {
   public:
    explicit Scope(Arena& arena);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    Arena* m_previous;
  };

  // A thread the provider started itself and attached (attachThread) gets
  // an arena of its own, freed when it detaches, so that what it makes
  // between the two does not pile up in the process-wide arena. Nothing
  // when the thread already works in an arena.
  static void attachThread();
  static void detachThread();

  // Raw memory of the broker's memory table (cmpiMalloc and friends):
  // freed with the arena unless freed earlier.
  void* allocate(std::size_t size, bool zeroed);
  // Null when the block is not one of this arena's.
  void* reallocate(void* block, std::size_t size);
  bool freeBlock(void* block);

  void adopt(ObjectBase* object);
  // Frees an object of this arena; false if the arena does not hold it.
  bool free(ObjectBase* object);
  std::size_t size() const;

 private:
  mutable std::mutex m_mutex;
  std::unordered_set<ObjectBase*> m_objects;
  std::unordered_set<void*> m_blocks;
};

// Gives a new object its owner; returns it for chaining.
template <class T>
T* place(std::unique_ptr<T> object, Ownership how) {
  T* raw = object.release();
  raw->pinned = how == Ownership::Pinned || how == Ownership::Owned;
  if (how == Ownership::Request || how == Ownership::Pinned) Arena::current().adopt(raw);
  return raw;
}

// The object behind a CMPI struct of this broker (hdl holds an ObjectBase*).
inline ObjectBase* objectOf(const void* hdl) {
  return static_cast<ObjectBase*>(const_cast<void*>(hdl));
}

// Runs f, turning an escaping exception (only bad_alloc is expected) into a
// failure status: no exception may reach the provider's C code.
template <class F>
CMPIStatus guardStatus(F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    return CMPIStatus{CMPI_RC_ERROR_SYSTEM, nullptr};
  }
}

template <class R, class F>
R guarded(CMPIStatus* rc, R fallback, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    if (rc != nullptr) *rc = CMPIStatus{CMPI_RC_ERROR_SYSTEM, nullptr};
    return fallback;
  }
}

// The release() of every object type: frees what may be freed.
CMPIStatus releaseObject(ObjectBase* object);

CMPIStatus okStatus();
CMPIStatus errorStatus(CMPIrc rc);
// Sets *rc when the caller gave one.
inline void setRc(CMPIStatus* rc, CMPIrc code) {
  if (rc != nullptr) {
    rc->rc = code;
    rc->msg = nullptr;
  }
}

}  // namespace Host
}  // namespace ZARN

#endif  // ZARN_HOST_ARENA_H
