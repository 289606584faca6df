// How a block of names holds each name: its length, then its bytes. Most
// names are short and plain (name_kind), so a length of 1 to 255 takes one
// byte and says the name is plain. Any other name (longer, or aligned or
// other) has a zero byte, then two bytes, low byte first: its length (up to
// 16383), with 0x8000 added when it is not plain and 0x4000 more when it is
// other. No name is empty, so the zero is never a length.
#ifndef PICINDEX_PLATFORM_NAME_BLOCK_H_
#define PICINDEX_PLATFORM_NAME_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

/// The longest name a block holds.
constexpr std::size_t longest_block_name = 16383;

/// Bytes past the last name that a block always has, so that a name may be
/// read in whole chunks of that many bytes.
constexpr std::size_t names_slack = 16;

/// The capacity that a growing array of `capacity` elements of `unit` bytes
/// takes to hold `needed` of them: `first` for an array smaller than that,
/// else doubled as often as it takes. 0 when that many bytes cannot be
/// counted (only a 32-bit system comes near it).
inline std::size_t grown_capacity(std::size_t capacity, std::size_t first, std::size_t needed,
                                  std::size_t unit = 1) {
  std::size_t grown = capacity < first ? first : capacity;
  while (grown < needed) {
    if (grown > SIZE_MAX / 2) return 0;
    grown *= 2;
  }
  return grown <= SIZE_MAX / unit ? grown : 0;
}

/// What a name's bytes are, as far as ordering it goes (name_order.h).
enum class name_kind : unsigned char {
  plain,    // its order bytes are its bytes, ASCII letters upper-cased
  aligned,  // its order bytes line up with its bytes, one for one
  other,
};

/// One name of a block: its bytes, how many, where the next name starts, and
/// its kind.
struct block_name {
  const unsigned char* bytes;
  std::size_t length;
  std::size_t next;
  name_kind kind;
};

/// The name whose record starts at offset `at` of `block`.
inline block_name name_at(const unsigned char* block, std::size_t at) {
  const std::size_t short_length = block[at];
  if (short_length != 0)
    return {block + at + 1, short_length, at + 1 + short_length, name_kind::plain};
  const std::size_t field = block[at + 1] | std::size_t{block[at + 2]} << 8;
  const std::size_t length = field & 0x3FFF;
  const name_kind kind = (field & 0x8000) == 0   ? name_kind::plain
                         : (field & 0x4000) == 0 ? name_kind::aligned
                                                 : name_kind::other;
  return {block + at + 3, length, at + 3 + length, kind};
}

/// How many bytes the record of a name of `length` bytes takes.
inline std::size_t name_record_size(std::size_t length, name_kind kind) {
  return kind == name_kind::plain && length <= 255 ? 1 + length : 3 + length;
}

/// Writes the record of the name of `length` bytes (1 to longest_block_name)
/// at `to`, which has room for name_record_size(length, kind) bytes.
inline void put_name(unsigned char* to, const char* name, std::size_t length, name_kind kind) {
  unsigned char* bytes = to + 1;
  if (kind == name_kind::plain && length <= 255) {
    to[0] = static_cast<unsigned char>(length);
  } else {
    const std::size_t field = length | (kind == name_kind::plain     ? 0
                                        : kind == name_kind::aligned ? 0x8000
                                                                     : 0xC000);
    to[0] = 0;
    to[1] = static_cast<unsigned char>(field & 0xFF);
    to[2] = static_cast<unsigned char>(field >> 8);
    bytes = to + 3;
  }
  std::memcpy(bytes, name, length);
}

#endif  // PICINDEX_PLATFORM_NAME_BLOCK_H_
