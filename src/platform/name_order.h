// The order in which the POSIX search hands out names: the order in which
// NTFS keeps a folder's names, and Windows and Wine list them. Names compare
// as UTF-16 code units, each after Unicode's simple upper-case mapping as
// NTFS's table holds it (upper_case.h), so characters beyond U+FFFF (as surrogate pairs) come
// before U+E000 to U+FFFF; a byte that is no part of valid UTF-8 counts as
// the unit U+DC00 + byte (U+DC80 to U+DCFF, as Python's surrogateescape
// reads it). Names that compare equal so come in plain byte order.
//
// The comparison runs on a name's "order bytes": each of those units
// written the way UTF-8 writes a code point (surrogates too), so that the
// bytes compare as the units do. An ASCII name's order bytes are its bytes
// with the letters upper-cased.
#ifndef PICINDEX_PLATFORM_NAME_ORDER_H_
#define PICINDEX_PLATFORM_NAME_ORDER_H_

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/name_block.h"
#include "platform/name_pattern.h"

/// Where a name lies in a block of names (see name_block.h), and room for
/// sort_names' key of it.
struct name_record {
  std::uint64_t key;
  std::uint32_t at;    // offset of the name's record in the block
  std::uint32_t more;  // the four order bytes after the key's
};

/// The kind of the name of `length` bytes: ascii when every byte is below
/// 0x80; aligned when it is valid UTF-8 of characters up to U+FFFF, each
/// upper-cased into as many bytes as it takes, so that its order bytes from
/// any position on start at the same position of its bytes; else other.
name_kind kind_of(const unsigned char* name, std::size_t length);

/// Whether the name of `a_length` bytes at `a` comes before the one at `b`.
bool name_comes_before(const unsigned char* a, std::size_t a_length, const unsigned char* b,
                       std::size_t b_length);

/// The key of a name of `length` bytes for sort_names: eight of its order
/// bytes from `depth` on, the first the highest; zeros past their end.
/// `kind` is kind_of the name.
std::uint64_t name_key(const unsigned char* name, std::size_t length, name_kind kind,
                       std::size_t depth);

/// name_key for an ASCII name: its bytes with the letters upper-cased.
inline std::uint64_t ascii_name_key(const unsigned char* name, std::size_t length,
                                    std::size_t depth) {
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

/// name_record_of for a name with a byte from 0x80 on.
name_record other_name_record_of(const unsigned char* name, std::size_t length, name_kind kind,
                                 std::uint32_t at, std::size_t depth);

/// A record of the name of `length` bytes at offset `at` of its block, keyed
/// from `depth` on; `kind` is kind_of the name.
inline name_record name_record_of(const unsigned char* name, std::size_t length, name_kind kind,
                                  std::uint32_t at, std::size_t depth) {
  if (kind != name_kind::ascii) return other_name_record_of(name, length, kind, at, depth);
  return {ascii_name_key(name, length, depth), at,
          static_cast<std::uint32_t>(ascii_name_key(name, length, depth + 8) >> 32)};
}

/// What the maker of a sort's records learns of their keys as it makes
/// them, so that the sort need not read all the records for it first.
struct key_summary {
  std::uint64_t varying = 0;       // the bits where the keys differ
  std::uint32_t first_bytes[256];  // how many keys begin with each byte
};

/// Adds `key` to `summary`; `first_key` is the first record's.
inline void summarize_key(key_summary* summary, std::uint64_t key, std::uint64_t first_key) {
  summary->varying |= key ^ first_key;
  ++summary->first_bytes[key >> 56];
}

/// Makes `summary` that of the keys of `records[0, count)`.
void summarize_keys(const name_record* records, std::size_t count, key_summary* summary);

/// Makes each of `records[0, count)`, names of `block`, name_record_of its
/// name from `depth` on, fetching the names ahead; returns the bits where
/// the new keys differ.
std::uint64_t key_records(name_record* records, std::size_t count, const unsigned char* block,
                          std::size_t depth);

/// A sort that another thread may help with: once the sort has put the
/// records in groups (those of its first radix step, or ranges of keys), it
/// takes the groups from the front, in their order, and the helper may take
/// them from the back (help_sort), one at a time.
struct sort_sharing {
  // Set by the sort before `offered`:
  name_record* records = nullptr;
  const unsigned char* block = nullptr;
  std::size_t depth = 0;
  int shift = 0;  // the radix step's, or past the key's bytes for ranges
  std::uint64_t varying = 0;
  unsigned groups = 0;               // how many groups
  unsigned char bytes[256];          // the byte of each group of a radix step
  std::uint32_t begins[257];         // where each group begins; begins[groups] is the end
  std::atomic<bool> offered{false};  // the groups may be taken
  std::atomic<std::uint32_t> ends{0};  // the next group of the front << 16 | one past the back's
  // The helper's own: the records from here on are in their places.
  std::size_t helped_from = SIZE_MAX;
};

/// Sorts `records`, names of `block`, into that order: a radix sort over the
/// order bytes, eight at a time, with no memory beyond the records and the
/// stack. The names must agree in their order bytes before `depth`, and each
/// record must be name_record_of its name from `depth`. The results equal a
/// comparison sort by name_comes_before. When `placed` is given, the sort
/// stores in it, as it goes, how many of the first records are in their
/// places (with release order), ending with `count`: another thread may hand
/// those out while the sort goes on. `summary`, when given, must be that of
/// the records' keys. With `sharing`, the sort offers a helper its last
/// groups: `placed` then stops at the first group the helper took.
void sort_names(name_record* records, std::size_t count, const unsigned char* block,
                std::size_t depth, std::atomic<std::size_t>* placed = nullptr,
                const key_summary* summary = nullptr, sort_sharing* sharing = nullptr);

/// For a thread that waits for the sort's records: sorts the last group of
/// the sort's first step that neither it nor the sort has taken, when the
/// sort has offered its groups and has at least as many records still
/// before that group to sort as the group holds (so that the helper is not
/// the one left to wait). Then the records from `sharing->helped_from` on are
/// in their places. False when it took no group.
bool help_sort(sort_sharing* sharing);

#endif  // PICINDEX_PLATFORM_NAME_ORDER_H_
