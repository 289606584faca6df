// The order in which the POSIX search hands out names: the order in which
// NTFS keeps a folder's names, and Windows and Wine list them. Names compare
// as UTF-16 code units, each after Unicode's simple upper-case mapping as
// NTFS's table holds it (upper_case.h), so characters beyond U+FFFF (as
// surrogate pairs) come before U+E000 to U+FFFF; a byte that is no part of
// valid UTF-8 counts as the unit U+DC00 + byte (U+DC80 to U+DCFF, as
// Python's surrogateescape reads it). Names that compare equal so come in
// plain byte order.
//
// A name's "order bytes" are those units, each written the way UTF-8
// writes a code point (surrogates too): a code that keeps their order and
// in which no unit's bytes begin another's, so that order bytes compare, a
// byte at a time, as the units do. No order byte is 0. An ASCII name's
// order bytes are its bytes with the letters upper-cased.
#ifndef PICINDEX_PLATFORM_NAME_ORDER_H_
#define PICINDEX_PLATFORM_NAME_ORDER_H_

#include <cstddef>
#include <cstdint>

#include "platform/name_block.h"

/// What making a name's order bytes found, for the name made after it.
struct order_memory {
  bool ascii = true;  // the name was all ASCII (and order_at not written)
  // Where the order bytes of the character at each byte of the name start.
  std::uint16_t order_at[longest_block_name];
};

/// Writes the order bytes of the name of `length` bytes (1 to
/// longest_block_name) to `out`, which has room for 3 * `length`, and
/// returns how many; returns 0, and leaves what it wrote to `out` unsaid,
/// when they are the name's own bytes with the ASCII letters upper-cased
/// (every ASCII name, and names whose other characters are their own upper
/// case: in scripts without case, or in capitals). `before` is the name made
/// just before, with its order bytes (none: a length of 0), and `memory`
/// what making it found, to become this name's: names often begin as the
/// one before (a series of photos shares its title), and the order bytes of
/// the characters they share are taken from it.
std::size_t put_order_bytes(const unsigned char* name, std::size_t length, unsigned char* out,
                            const block_name& before, order_memory* memory);

#endif  // PICINDEX_PLATFORM_NAME_ORDER_H_
