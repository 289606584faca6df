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

/// What making order bytes keeps of the last name that made all of its own
/// (the owner of those after it that begin the same way).
struct order_memory {
  bool owner_made = false;  // there is such a name
  std::size_t owner = 0;    // where its header lies in the block
  // Where the order bytes of its character at each of its bytes start, for
  // each character beyond ASCII and each run of ASCII (the rest is stale).
  std::uint16_t order_at[longest_block_name];
};

/// Puts the name of `length` bytes (1 to longest_block_name) at offset `at`
/// of `block`, which has room for most_block_bytes(length) there, with its
/// order bytes, made after the names before it that `memory` tells of.
/// Returns where the next name goes.
std::size_t put_name_with_order(unsigned char* block, std::size_t at, const char* name,
                                std::size_t length, order_memory* memory);

#endif  // PICINDEX_PLATFORM_NAME_ORDER_H_
