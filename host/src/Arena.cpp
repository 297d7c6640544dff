#include "Arena.h"

#include <cstdlib>

namespace ZARN {
namespace Host {

namespace {

thread_local Arena* t_current = nullptr;
thread_local Arena* t_attached = nullptr;

Arena& processArena() {
  static Arena arena;
  return arena;
}

}  // namespace

Arena::~Arena() {
  for (ObjectBase* object : m_objects) delete object;
  for (void* block : m_blocks) std::free(block);
}

void* Arena::allocate(std::size_t size, bool zeroed) {
  // A size of 0 becomes 1, so a null return means only that memory ran out.
  void* block = zeroed ? std::calloc(1, size == 0 ? 1 : size) : std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(m_mutex);
  m_blocks.insert(block);
  return block;
}

void* Arena::reallocate(void* block, std::size_t size) {
  // Held across lookup, realloc and both set updates, so no other thread frees the block midway.
  // If realloc fails, the old block stays valid and registered.
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_blocks.find(block) == m_blocks.end()) return nullptr;
  void* moved = std::realloc(block, size == 0 ? 1 : size);
  if (moved == nullptr) return nullptr;
  m_blocks.erase(block);
  m_blocks.insert(moved);
  return moved;
}

bool Arena::freeBlock(void* block) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_blocks.erase(block) == 0) return false;
  }
  std::free(block);
  return true;
}

Arena& Arena::current() { return t_current != nullptr ? *t_current : processArena(); }

void Arena::attachThread() {
  if (t_current != nullptr) return;
  t_attached = new Arena();
  t_current = t_attached;
}

void Arena::detachThread() {
  if (t_attached == nullptr || t_current != t_attached) return;
  t_current = nullptr;
  delete t_attached;
  t_attached = nullptr;
}

Arena::Scope::Scope(Arena& arena) : m_previous(t_current) { t_current = &arena; }

Arena::Scope::~Scope() { t_current = m_previous; }

void Arena::adopt(ObjectBase* object) {
  std::lock_guard<std::mutex> lock(m_mutex);
  object->arena = this;
  m_objects.insert(object);
}

bool Arena::free(ObjectBase* object) {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_objects.erase(object) == 0) return false;
  }
  // Deleted outside the lock: m_mutex is not recursive, and a destructor that came back to this
  // arena would block.
  delete object;
  return true;
}

std::size_t Arena::size() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_objects.size();
}

CMPIStatus releaseObject(ObjectBase* object) {
  if (object == nullptr) return errorStatus(CMPI_RC_ERR_INVALID_HANDLE);
  if (object->pinned) return okStatus();
  if (object->arena != nullptr) {
    object->arena->free(object);
  } else {
    delete object;
  }
  return okStatus();
}

CMPIStatus okStatus() { return CMPIStatus{CMPI_RC_OK, nullptr}; }

CMPIStatus errorStatus(CMPIrc rc) { return CMPIStatus{rc, nullptr}; }

}  // namespace Host
}  // namespace ZARN
