// The order in which the POSIX search hands out names: the order in which
// NTFS keeps a folder's names, and Windows and Wine list them. Names compare
// as UTF-16 code units, each after Unicode's simple upper-case mapping as
// NTFS's table holds it (upper_case.h), so characters beyond U+FFFF (as
// surrogate pairs) come before U+E000 to U+FFFF; a byte that is no part of
// valid UTF-8 counts as the unit U+DC00 + byte (U+DC80 to U+DCFF, as
// Python's surrogateescape reads it). Names that compare equal so come in
// plain byte order.
//
// The comparison runs on a name's "order bytes": each of those units
// written the way UTF-8 writes a code point (surrogates too), so that the
// bytes compare as the units do. An ASCII name's order bytes are its bytes
// with the letters upper-cased. A name's key is eight of its order bytes,
// as a number: keys compare as the bytes do.
#ifndef PICINDEX_PLATFORM_NAME_ORDER_H_
#define PICINDEX_PLATFORM_NAME_ORDER_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/name_block.h"
#include "platform/name_pattern.h"

/// Where a name lies in a block of names (see name_block.h), with twelve of
/// its order bytes from some depth on: eight in `key`, the first the
/// highest, and the next four in `more`; zeros past the name's end.
struct name_record {
  std::uint64_t key;
  std::size_t at;      // offset of the name's record in the block
  std::uint32_t more;  // the four order bytes after the key's
};

/// The kind of the name of `length` bytes. It is valid UTF-8 of characters
/// up to U+FFFF, or other. Of those, it is plain when every character beyond
/// ASCII is its own upper case (every ASCII name, and names in scripts
/// without case, or in capitals), so that its order bytes are its bytes,
/// ASCII letters upper-cased; aligned when each such character is
/// upper-cased into as many bytes as it takes, so that its order bytes from
/// any position on start at the same position of its bytes; else other.
name_kind kind_of(const unsigned char* name, std::size_t length);

/// Eight order bytes of a plain name of `length` bytes from `depth` on: its
/// bytes with the ASCII letters upper-cased, zeros past its end.
inline std::uint64_t plain_name_key(const unsigned char* name, std::size_t length,
                                    std::size_t depth) {
  if (depth + 8 > length) {
    std::uint64_t key = 0;
    for (std::size_t i = depth; i < depth + 8; ++i)
      key = key << 8 | (i < length ? fold(name[i]) : 0u);
    return key;
  }
  // All eight at once: a lower-case ASCII letter is a byte below 0x80 that
  // is 0x61 or more and below 0x7B; it loses 0x20.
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

/// name_record_of for a name that is not plain.
name_record other_name_record_of(const unsigned char* name, std::size_t length, name_kind kind,
                                 std::size_t at, std::size_t depth);

/// The record of the name of `length` bytes at offset `at` of its block,
/// with its order bytes from `depth` on; `kind` is kind_of the name.
inline name_record name_record_of(const unsigned char* name, std::size_t length, name_kind kind,
                                  std::size_t at, std::size_t depth) {
  if (kind != name_kind::plain) return other_name_record_of(name, length, kind, at, depth);
  return {plain_name_key(name, length, depth), at,
          static_cast<std::uint32_t>(plain_name_key(name, length, depth + 8) >> 32)};
}

/// Makes each of `records[0, count)`, names of `block`, name_record_of its
/// name from `depth` on, fetching the names ahead; returns the bits where
/// the new keys differ.
std::uint64_t key_records(name_record* records, std::size_t count, const unsigned char* block,
                          std::size_t depth);

/// Whether the name of `a` comes before that of `b`, names of `block` that
/// agree in their order bytes before `depth`, both recorded from there.
bool record_comes_before(const unsigned char* block, const name_record& a, const name_record& b,
                         std::size_t depth);

#endif  // PICINDEX_PLATFORM_NAME_ORDER_H_
