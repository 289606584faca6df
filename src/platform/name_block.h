// How a block of names holds each name: its length, then its bytes. Most
// names are short, so a length of 1 to 255 takes one byte; a longer name
// (up to 65535 bytes) has a zero byte and then its length in two bytes, low
// byte first. No name is empty, so the zero is never a length.
#ifndef PICINDEX_PLATFORM_NAME_BLOCK_H_
#define PICINDEX_PLATFORM_NAME_BLOCK_H_

#include <cstddef>
#include <cstring>

/// The longest name a block holds.
constexpr std::size_t longest_block_name = 65535;

/// One name of a block: its bytes, how many, and where the next name starts.
struct block_name {
  const unsigned char* bytes;
  std::size_t length;
  std::size_t next;
};

/// The name whose record starts at offset `at` of `block`.
inline block_name name_at(const unsigned char* block, std::size_t at) {
  const std::size_t short_length = block[at];
  if (short_length != 0) return {block + at + 1, short_length, at + 1 + short_length};
  const std::size_t length = block[at + 1] | std::size_t{block[at + 2]} << 8;
  return {block + at + 3, length, at + 3 + length};
}

/// How many bytes the record of a name of `length` bytes takes.
inline std::size_t name_record_size(std::size_t length) {
  return length <= 255 ? 1 + length : 3 + length;
}

/// Writes the record of the name of `length` bytes (1 to longest_block_name)
/// at `to`, which has room for name_record_size(length) bytes.
inline void put_name(unsigned char* to, const char* name, std::size_t length) {
  unsigned char* bytes = to + 1;
  if (length <= 255) {
    to[0] = static_cast<unsigned char>(length);
  } else {
    to[0] = 0;
    to[1] = static_cast<unsigned char>(length & 0xFF);
    to[2] = static_cast<unsigned char>(length >> 8);
    bytes = to + 3;
  }
  std::memcpy(bytes, name, length);
}

#endif  // PICINDEX_PLATFORM_NAME_BLOCK_H_
