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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/name_block.h"
#include "platform/name_pattern.h"

/// A place among a name's order bytes, told by a place among its bytes: the
/// order bytes of the name from its byte `cursor >> 3` on, less the first
/// `cursor & 7` of them. For a plain name the byte is the place itself (its
/// order bytes are its bytes), with nothing to leave out; for any other name
/// it is a character's first byte.
using order_cursor = std::uint32_t;

/// Where a name lies in a block of names (see name_block.h), with eight of
/// its order bytes from some depth on in `key`, the first the highest; zeros
/// past the name's end. `resume` is where its order bytes after those eight
/// start, so that the next eight are read from there rather than from the
/// name's start. Sixteen bytes, as the sort moves records about.
struct name_record {
  std::uint64_t key;
  std::uint64_t at : 44;      // offset of the name's record in the block (16 TiB at most)
  std::uint64_t resume : 20;  // where the order bytes after the key's start
};
static_assert(sizeof(name_record) == 16, "a record is sixteen bytes");

/// Every cursor of a name of a block fits a record's `resume` (a cursor
/// never goes past the name's end, where it reads zeros).
static_assert((longest_block_name << 3 | 7) < (1u << 20), "cursors fit a record");

/// Where among a set of keys they differ: the bits that differ somewhere.
using key_variation = std::uint64_t;

/// What telling a name's kind found: the kind, and where the name's first
/// character that is not its own upper case starts (past the name when
/// none is; for an other name, as far as it was read).
struct name_kinding {
  name_kind kind;
  std::size_t first_cased;
};

/// kind_of the name of `length` bytes, read on from `from`: its first `from`
/// bytes are whole characters of a plain or aligned name, the first of them
/// that is not its own upper case at `first_cased` (`from` when none is).
name_kinding kind_from(const unsigned char* name, std::size_t length, std::size_t from,
                       std::size_t first_cased);

/// The kind of the name of `length` bytes. It is valid UTF-8 of characters
/// up to U+FFFF, or other. Of those, it is plain when every character beyond
/// ASCII is its own upper case (every ASCII name, and names in scripts
/// without case, or in capitals), so that its order bytes are its bytes,
/// ASCII letters upper-cased; aligned when each such character is
/// upper-cased into as many bytes as it takes, so that its order bytes from
/// any position on start at the same position of its bytes; else other.
inline name_kind kind_of(const unsigned char* name, std::size_t length) {
  return kind_from(name, length, 0, 0).kind;
}

/// kind_from the name of `length` bytes read just after `before`, which
/// was told `known`: names often begin as the one before (a series of photos
/// shares its title), and the characters of the bytes they share are not
/// told again.
name_kinding kind_after(const unsigned char* name, std::size_t length, const block_name& before,
                        const name_kinding& known);

/// Eight bytes of the name of `length` bytes from `depth` on, as a number,
/// the first the highest; zeros past its end (no name holds a 0). The name
/// lies in a block of names, which has bytes to spare after its last: eight
/// are read at once.
inline std::uint64_t eight_bytes_at(const unsigned char* name, std::size_t length,
                                    std::size_t depth) {
  static_assert(names_slack >= 8, "eight bytes are read from within a name");
  if (depth >= length) return 0;
  std::uint64_t bytes;
  std::memcpy(&bytes, name + depth, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  bytes = __builtin_bswap64(bytes);
#endif
  if (length - depth < 8) bytes &= ~std::uint64_t{0} << 8 * (8 - (length - depth));
  return bytes;
}

/// Eight order bytes of a plain name of `length` bytes from `depth` on: its
/// bytes with the ASCII letters upper-cased, zeros past its end.
inline std::uint64_t plain_name_key(const unsigned char* name, std::size_t length,
                                    std::size_t depth) {
  const std::uint64_t bytes = eight_bytes_at(name, length, depth);
  // All eight at once: a lower-case ASCII letter is a byte below 0x80 that
  // is 0x61 or more and below 0x7B; it loses 0x20.
  constexpr std::uint64_t ones = 0x0101010101010101u;
  const std::uint64_t low7 = bytes & 0x7F * ones;
  const std::uint64_t from_a = low7 + (0x80 - 'a') * ones;
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * ones;
  const std::uint64_t lower = from_a & ~past_z & ~bytes & 0x80 * ones;
  return bytes - (lower >> 2);
}

/// The cursor of the name of `length` bytes at its order byte `depth`
/// (past its end, the cursor at its end, which reads zeros). Costs a read
/// of the name up to there for an other name, nothing for the rest.
order_cursor cursor_at(const unsigned char* name, std::size_t length, name_kind kind,
                       std::size_t depth);

/// The record of the name of `length` bytes at offset `at` of its block,
/// with the eight order bytes from `cursor` on; `kind` is kind_of the name.
name_record name_record_from(const unsigned char* name, std::size_t length, name_kind kind,
                             std::size_t at, order_cursor cursor);

/// The record of the name with its order bytes from `depth` on.
inline name_record name_record_of(const unsigned char* name, std::size_t length, name_kind kind,
                                  std::size_t at, std::size_t depth) {
  if (kind == name_kind::plain) {
    name_record record{plain_name_key(name, length, depth), at, 0};
    record.resume = static_cast<order_cursor>(std::min(depth + 8, length) << 3);
    return record;
  }
  return name_record_from(name, length, kind, at, cursor_at(name, length, kind, depth));
}

/// For records that tie in the eight order bytes they hold, names of
/// `block` that go on past them: passes over the run of order bytes after
/// those eight that all the names share, at once however long, and keys
/// each record with the eight order bytes after that run (after their own
/// eight when the run is shorter than eight). Returns where the new keys
/// differ. Reads each name twice at most, from its `resume` on, and the
/// first name's characters once; a group whose names part within eight
/// order bytes is told so by its first few names. The run ends early (not
/// past where the names part) where two names share order bytes but not
/// bytes, and not as plain names: the rest is then read eight order bytes
/// at a time.
key_variation key_past_shared_run(name_record* records, std::size_t count,
                                  const unsigned char* block);

/// Sorts records whose names are the same in their order bytes (names that
/// differ in case alone, say) in the order of their bytes. Their keys and
/// cursors go.
void sort_by_bytes(name_record* records, std::size_t count, const unsigned char* block);

#endif  // PICINDEX_PLATFORM_NAME_ORDER_H_
