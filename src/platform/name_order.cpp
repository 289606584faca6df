// Sorting names in the search's order: an in-place radix sort (American flag
// sort) over eight folded bytes of each name at a time, kept in its record,
// so that most steps read no name at all. Names that share a longer run of
// bytes are keyed again further in; small groups are finished by comparison.
#include "platform/name_order.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/name_block.h"
#include "platform/name_pattern.h"

namespace {

// Below this many records a group is sorted by comparison: radix steps cost
// more than they save there.
constexpr std::size_t small_group = 48;

const unsigned char* bytes_of(const unsigned char* block, const name_record& record) {
  return name_at(block, record.at).bytes;
}
std::size_t length_of(const unsigned char* block, const name_record& record) {
  return name_at(block, record.at).length;
}

// name_comes_before for names known to agree, folded, before `from`.
bool comes_before_from(const unsigned char* a, std::size_t a_length, const unsigned char* b,
                       std::size_t b_length, std::size_t from) {
  for (std::size_t i = from; i < a_length && i < b_length; ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  }
  if (a_length != b_length) return a_length < b_length;
  return std::memcmp(a, b, a_length) < 0;  // equal when folded: plain bytes decide
}

// Whether a comes before b, both known to agree, folded, before `depth`:
// their keys first, then the bytes past them.
bool before_from(const unsigned char* block, const name_record& a, const name_record& b,
                 std::size_t depth) {
  if (a.key != b.key) return a.key < b.key;
  if (a.more != b.more) return a.more < b.more;
  return comes_before_from(bytes_of(block, a), length_of(block, a), bytes_of(block, b),
                           length_of(block, b), depth + 12);
}

// Gives each record the keys of its name's bytes from `depth` on. The names
// lie all over the block by now: each is fetched a few records ahead.
void key_again(name_record* records, std::size_t count, const unsigned char* block,
               std::size_t depth) {
  constexpr std::size_t ahead = 8;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + ahead < count) {
      const unsigned char* later = block + records[i + ahead].at + 1 + depth;
      __builtin_prefetch(later);
      __builtin_prefetch(later + 11);  // the key's bytes may run into the next line
    }
    records[i] = name_record_of(bytes_of(block, records[i]), length_of(block, records[i]),
                                records[i].at, depth);
  }
}

void sort_by_comparison(name_record* records, std::size_t count, const unsigned char* block,
                        std::size_t depth) {
  std::sort(records, records + count, [block, depth](const name_record& a, const name_record& b) {
    return before_from(block, a, b, depth);
  });
}

// Sorts a group whose names agree, folded, before `depth` and whose keys
// hold their bytes from `depth` on; `shift` picks the key's byte to sort by.
// `varying` has bits set at least where the group's keys differ (all of
// them when that is not known): a byte of the key that is the same in every
// record is passed over without counting.
void sort_group(name_record* records, std::size_t count, const unsigned char* block,
                std::size_t depth, int shift, std::uint64_t varying) {
  if (count < small_group) {
    sort_by_comparison(records, count, block, depth);
    return;
  }
  std::uint32_t sizes[256];
  for (;;) {
    if (shift > 0 && (varying >> shift & 0xFF) == 0 && (records[0].key >> shift & 0xFF) != 0) {
      shift -= 8;
      continue;
    }
    std::memset(sizes, 0, sizeof sizes);
    for (std::size_t i = 0; i < count; ++i) ++sizes[records[i].key >> shift & 0xFF];
    const unsigned first = records[0].key >> shift & 0xFF;
    if (sizes[first] != count) break;  // the byte tells the names apart
    if (first == 0) {  // every name has ended: equal when folded
      sort_by_comparison(records, count, block, depth);
      return;
    }
    if (shift == 0) {  // the key is spent: take the next eight bytes
      depth += 8;
      key_again(records, count, block, depth);
      shift = 56;
      varying = ~std::uint64_t{0};
    } else {
      shift -= 8;
    }
  }

  // Each record to its byte's bucket, in place. Only the bytes from the
  // lowest to the highest present are visited.
  unsigned low = 0;
  while (sizes[low] == 0) ++low;
  unsigned high = 255;
  while (sizes[high] == 0) --high;
  std::uint32_t begin[256];
  std::uint32_t next[256];
  std::uint32_t at = 0;
  for (unsigned b = low; b <= high; ++b) {
    begin[b] = next[b] = at;
    at += sizes[b];
  }
  for (unsigned b = low; b <= high; ++b) {
    // begin and next are set from low to high, the bytes visited here.
    // cppcheck-suppress uninitvar
    const std::size_t end = begin[b] + sizes[b];
    while (next[b] < end) {
      name_record moving = records[next[b]];
      unsigned home = moving.key >> shift & 0xFF;
      while (home != b) {
        std::swap(moving, records[next[home]++]);
        home = moving.key >> shift & 0xFF;
      }
      records[next[b]++] = moving;
    }
  }

  // Then each bucket on its own. Bucket 0 holds names that have ended, all
  // equal when folded.
  for (unsigned b = low; b <= high; ++b) {
    if (sizes[b] < 2) continue;
    name_record* group = records + begin[b];
    if (b == 0) {
      sort_by_comparison(group, sizes[b], block, depth);
    } else if (shift == 0) {
      key_again(group, sizes[b], block, depth + 8);
      sort_group(group, sizes[b], block, depth + 8, 56, ~std::uint64_t{0});
    } else {
      sort_group(group, sizes[b], block, depth, shift - 8, varying);
    }
  }
}

}  // namespace

bool name_comes_before(const unsigned char* a, std::size_t a_length, const unsigned char* b,
                       std::size_t b_length) {
  return comes_before_from(a, a_length, b, b_length, 0);
}

std::uint64_t name_key(const unsigned char* name, std::size_t length, std::size_t depth) {
  if (depth + 8 > length) {
    std::uint64_t key = 0;
    for (std::size_t i = depth; i < depth + 8; ++i)
      key = key << 8 | (i < length ? fold(name[i]) : 0u);
    return key;
  }
  // All eight at once: a lower-case letter is a byte below 0x80 that is
  // 0x61 or more and below 0x7B; it loses 0x20.
  std::uint64_t bytes;
  std::memcpy(&bytes, name + depth, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  bytes = __builtin_bswap64(bytes);  // the first byte the highest
#endif
  constexpr std::uint64_t ones = 0x0101010101010101u;
  const std::uint64_t low7 = bytes & 0x7F * ones;
  const std::uint64_t from_a = low7 + (0x80 - 'a') * ones;
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * ones;
  const std::uint64_t lower = from_a & ~past_z & ~bytes & 0x80 * ones;
  return bytes - (lower >> 2);
}

void sort_names(name_record* records, std::size_t count, const unsigned char* block,
                std::size_t depth) {
  if (count < 2) return;
  std::uint64_t varying = 0;
  for (std::size_t i = 1; i < count; ++i) varying |= records[i].key ^ records[0].key;
  sort_group(records, count, block, depth, 56, varying);
}
