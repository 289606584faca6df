// Sorting names of a block (name_block.h) into their order (name_order.h):
// a radix sort over their order bytes, eight at a time.
#ifndef PICINDEX_PLATFORM_NAME_SORT_H_
#define PICINDEX_PLATFORM_NAME_SORT_H_

#include <cstddef>
#include <cstdint>

/// A name to sort: where it lies in the block, and eight of its bytes, the
/// first the highest, that the sort reads from it.
struct name_record {
  std::uint64_t key;
  std::uint64_t at;  // offset of the name's header in the block
};

/// The most records that sort_names sorts at once.
constexpr std::size_t most_records = UINT32_MAX;

/// Sorts `records` (each `at` set; their keys are the sort's) into the
/// order of their names of `block`: by their order bytes, then their bytes.
/// Takes no memory beyond the records and a stack that grows with the
/// logarithm of `count` (at most most_records), whatever the names share.
void sort_names(name_record* records, std::size_t count, const unsigned char* block);

#endif  // PICINDEX_PLATFORM_NAME_SORT_H_
