#include "XmlPages.h"

#include <pugixml.hpp>

#include <cstddef>
#include <cstdlib>
#include <utility>

namespace ZARN {
namespace CimXml {

namespace {

// Under AddressSanitizer every page goes back to malloc, so that a read of
// a document after its end is caught rather than served by the next one.
#if defined(__SANITIZE_ADDRESS__)
#define ZARN_XML_PAGES_KEPT 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZARN_XML_PAGES_KEPT 0
#endif
#endif
#ifndef ZARN_XML_PAGES_KEPT
#define ZARN_XML_PAGES_KEPT 1
#endif

// Each block starts with its size, so that a page given back can be told
// from a larger block (a long text gets a page of its own); the header
// keeps the page as aligned as malloc's blocks.
struct alignas(std::max_align_t) BlockHeader {
  std::size_t size;
};

// A page larger than this is never kept: a large request must not leave
// its memory to the thread.
constexpr std::size_t kKeepAtMost = 64 * 1024;

// The page a thread gave back last, freed with the thread.
struct SparePage {
  BlockHeader* block = nullptr;
  ~SparePage();
};
thread_local SparePage t_spare;
// Set once t_spare is gone: a document freed later in the thread's end
// gives its pages straight back.
thread_local bool t_spareGone = false;

SparePage::~SparePage() {
  std::free(block);
  block = nullptr;
  t_spareGone = true;
}

void* allocate(std::size_t size) {
  BlockHeader* block = t_spareGone ? nullptr : t_spare.block;
  if (block != nullptr && block->size >= size) {
    t_spare.block = nullptr;
    return block + 1;
  }
  block = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
  if (block == nullptr) return nullptr;
  block->size = size;
  return block + 1;
}

void deallocate(void* memory) {
  if (memory == nullptr) return;
  BlockHeader* block = static_cast<BlockHeader*>(memory) - 1;
  if (ZARN_XML_PAGES_KEPT && block->size <= kKeepAtMost && !t_spareGone) {
    // The larger of the two stays.
    if (t_spare.block == nullptr || t_spare.block->size < block->size) std::swap(t_spare.block, block);
  }
  std::free(block);
}

bool install() {
  pugi::set_memory_management_functions(allocate, deallocate);
  return true;
}

}  // namespace

void useXmlPages() {
  static const bool installed = install();
  static_cast<void>(installed);
}

}  // namespace CimXml
}  // namespace ZARN
