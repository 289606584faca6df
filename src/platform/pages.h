// Memory straight from the system's pages, for blocks that grow large: a
// block can grow without being copied, asks for huge pages once it is big,
// and a thread of the search can hold one without malloc setting up an
// arena of its own for it (64 MiB of address space, on 64-bit glibc).
#ifndef PICINDEX_PLATFORM_PAGES_H_
#define PICINDEX_PLATFORM_PAGES_H_

#include <cstddef>

/// `pages` (null, or from grow_pages) grown to at least `size` bytes, moved
/// if need be, what it held kept. Null when there is no memory; `pages` is
/// then left as it was.
void* grow_pages(void* pages, std::size_t size);

/// Gives back memory from grow_pages (nothing when null).
void free_pages(void* pages);

/// The system's page size.
std::size_t page_size();

#endif  // PICINDEX_PLATFORM_PAGES_H_
