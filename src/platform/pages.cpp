// Memory mapped whole from the system, with its size in a header in front.
#include "platform/pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>

namespace {

// The header in front of what a caller gets: the size of the mapping. A
// cache line long, so that what follows it is aligned as a cache line is.
constexpr std::size_t header = 64;

// From this size on a mapping is asked for huge pages: what lies in it is
// read all over, and with small pages nearly every read would cost a walk of
// the page table.
constexpr std::size_t huge_page = std::size_t{2} << 20;

unsigned char* mapping_of(void* pages) { return static_cast<unsigned char*>(pages) - header; }

std::size_t size_of(const unsigned char* mapping) {
  std::size_t size;
  std::memcpy(&size, mapping, sizeof size);
  return size;
}

}  // namespace

std::size_t page_size() {
  static const std::size_t size = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  return size;
}

void* grow_pages(void* pages, std::size_t size) {
  if (size > SIZE_MAX / 2) return nullptr;
  const std::size_t page = page_size();
  std::size_t mapped = (size + header + page - 1) / page * page;
  unsigned char* old = pages != nullptr ? mapping_of(pages) : nullptr;
  const std::size_t old_mapped = old != nullptr ? size_of(old) : 0;
  if (mapped <= old_mapped) return pages;
  void* moved;
  if (old == nullptr) {
    moved = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  } else {
#if defined(MREMAP_MAYMOVE) && !defined(__SANITIZE_THREAD__)
    moved = mremap(old, old_mapped, mapped, MREMAP_MAYMOVE);
#else
    // (ThreadSanitizer does not follow mremap: pages that one thread gave up
    // and another got again would seem the first one's still.)
    moved = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (moved != MAP_FAILED) {
      std::memcpy(moved, old, old_mapped);
      munmap(old, old_mapped);
    }
#endif
  }
  if (moved == MAP_FAILED) return nullptr;
#ifdef MADV_HUGEPAGE
  if (mapped >= huge_page) (void)madvise(moved, mapped, MADV_HUGEPAGE);  // only a hint
#endif
  unsigned char* mapping = static_cast<unsigned char*>(moved);
  std::memcpy(mapping, &mapped, sizeof mapped);
  return mapping + header;
}

void free_pages(void* pages) {
  if (pages == nullptr) return;
  unsigned char* mapping = mapping_of(pages);
  munmap(mapping, size_of(mapping));
}
