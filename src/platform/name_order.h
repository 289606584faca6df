// The order in which the POSIX search hands out names: byte by byte with
// ASCII letters folded to upper case, and names equal so in plain byte order.
#ifndef PICINDEX_PLATFORM_NAME_ORDER_H_
#define PICINDEX_PLATFORM_NAME_ORDER_H_

#include <cstddef>
#include <cstdint>

/// Where a name lies in a block of names (see name_block.h), and room for
/// sort_names' key of it.
struct name_record {
  std::uint64_t key;
  std::uint32_t at;    // offset of the name's length byte in the block
  std::uint32_t more;  // the four bytes after the key's, the same way
};

/// Whether the name of `a_length` bytes at `a` comes before the one at `b`.
bool name_comes_before(const unsigned char* a, std::size_t a_length, const unsigned char* b,
                       std::size_t b_length);

/// The key of a name of `length` bytes for sort_names: eight of its bytes
/// from `depth` on, folded, the first the highest; zeros past its end.
std::uint64_t name_key(const unsigned char* name, std::size_t length, std::size_t depth);

/// A record of the name of `length` bytes at offset `at` of its block, keyed
/// from `depth` on.
inline name_record name_record_of(const unsigned char* name, std::size_t length,
                                  std::uint32_t at, std::size_t depth) {
  return {name_key(name, length, depth), at,
          static_cast<std::uint32_t>(name_key(name, length, depth + 8) >> 32)};
}

/// Sorts `records`, names of `block`, into that order: a radix sort over the
/// folded bytes, eight at a time, with no memory beyond the records and the
/// stack. The names must agree, folded, before `depth`, and each record must
/// be name_record_of its name from `depth`. The results equal a comparison
/// sort by name_comes_before.
void sort_names(name_record* records, std::size_t count, const unsigned char* block,
                std::size_t depth);

#endif  // PICINDEX_PLATFORM_NAME_ORDER_H_
