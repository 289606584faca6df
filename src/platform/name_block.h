// How a block of names holds each name: its length, then its bytes. Most
// names are short and ASCII, so a length of 1 to 255 takes one byte and
// says the name is ASCII. Any other name (longer, or with a byte from 0x80
// on) has a zero byte, then two bytes, low byte first: its length (up to
// 32767), with 0x8000 added when it has a byte from 0x80 on. No name is
// empty, so the zero is never a length.
#ifndef PICINDEX_PLATFORM_NAME_BLOCK_H_
#define PICINDEX_PLATFORM_NAME_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

/// The longest name a block holds.
constexpr std::size_t longest_block_name = 32767;

/// One name of a block: its bytes, how many, where the next name starts, and
/// whether every byte of it is ASCII.
struct block_name {
  const unsigned char* bytes;
  std::size_t length;
  std::size_t next;
  bool ascii;
};

/// The name whose record starts at offset `at` of `block`.
inline block_name name_at(const unsigned char* block, std::size_t at) {
  const std::size_t short_length = block[at];
  if (short_length != 0) return {block + at + 1, short_length, at + 1 + short_length, true};
  const std::size_t field = block[at + 1] | std::size_t{block[at + 2]} << 8;
  const std::size_t length = field & 0x7FFF;
  return {block + at + 3, length, at + 3 + length, (field & 0x8000) == 0};
}

/// Whether every byte of the name of `length` bytes is ASCII (below 0x80).
inline bool is_ascii(const char* name, std::size_t length) {
  std::uint64_t any = 0;
  std::uint64_t eight;
  if (length >= 8) {  // eight at a time, the last eight overlapping the others
    for (std::size_t i = 0; i + 8 < length; i += 8) {
      std::memcpy(&eight, name + i, 8);
      any |= eight;
    }
    std::memcpy(&eight, name + length - 8, 8);
    any |= eight;
  } else {
    for (std::size_t i = 0; i < length; ++i) any |= static_cast<unsigned char>(name[i]);
  }
  return (any & 0x8080808080808080u) == 0;
}

/// How many bytes the record of a name of `length` bytes takes.
inline std::size_t name_record_size(std::size_t length, bool ascii) {
  return ascii && length <= 255 ? 1 + length : 3 + length;
}

/// Writes the record of the name of `length` bytes (1 to longest_block_name)
/// at `to`, which has room for name_record_size(length, ascii) bytes;
/// `ascii` says whether the name is (is_ascii).
inline void put_name(unsigned char* to, const char* name, std::size_t length, bool ascii) {
  unsigned char* bytes = to + 1;
  if (ascii && length <= 255) {
    to[0] = static_cast<unsigned char>(length);
  } else {
    const std::size_t field = length | (ascii ? 0 : 0x8000);
    to[0] = 0;
    to[1] = static_cast<unsigned char>(field & 0xFF);
    to[2] = static_cast<unsigned char>(field >> 8);
    bytes = to + 3;
  }
  std::memcpy(bytes, name, length);
}

#endif  // PICINDEX_PLATFORM_NAME_BLOCK_H_
