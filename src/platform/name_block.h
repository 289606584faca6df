// How a block of names holds each name: a header, the name's bytes, and
// then, unless they are its own bytes with the ASCII letters upper-cased,
// its order bytes (name_order.h), so that a sort reads every name's order
// bytes the same way. A short name whose order bytes are its own (most
// names) has a header of one byte, its length (1 to 255). Any other has a
// zero byte, then its length and the number of its order bytes, two bytes
// each, low byte first; that number is 0 when they are its own bytes. No
// name is empty, so the zero is never a length.
#ifndef PICINDEX_PLATFORM_NAME_BLOCK_H_
#define PICINDEX_PLATFORM_NAME_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>

/// The longest name a block holds: its order bytes, three a byte at most,
/// fit a header's two bytes.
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

/// One name of a block: its bytes, its order bytes, and where the next name
/// starts. `order` is `bytes` itself when the name's order bytes are its
/// bytes with the ASCII letters upper-cased.
struct block_name {
  const unsigned char* bytes;
  std::size_t length;
  const unsigned char* order;
  std::size_t order_length;
  std::size_t next;
};

/// The name whose header starts at offset `at` of `block`.
inline block_name name_at(const unsigned char* block, std::size_t at) {
  const unsigned char* header = block + at;
  if (header[0] != 0) return {header + 1, header[0], header + 1, header[0], at + 1 + header[0]};
  const std::size_t length = header[1] | std::size_t{header[2]} << 8;
  const std::size_t order_length = header[3] | std::size_t{header[4]} << 8;
  const unsigned char* bytes = header + 5;
  if (order_length == 0) return {bytes, length, bytes, length, at + 5 + length};
  return {bytes, length, bytes + length, order_length, at + 5 + length + order_length};
}

/// The most bytes that the name of `length` bytes takes in a block.
inline std::size_t most_block_bytes(std::size_t length) { return 5 + 4 * length; }

/// Puts the name of `length` bytes (1 to longest_block_name) at offset `at`
/// of `block`, where its order bytes are already written, `order_length` of
/// them from at + 5 + length on (0 when they are its own bytes). Returns
/// where the next name goes.
inline std::size_t put_name(unsigned char* block, std::size_t at, const char* name,
                            std::size_t length, std::size_t order_length) {
  unsigned char* header = block + at;
  if (order_length == 0 && length <= 255) {
    header[0] = static_cast<unsigned char>(length);
    std::memcpy(header + 1, name, length);
    return at + 1 + length;
  }
  const unsigned char fields[5] = {0, static_cast<unsigned char>(length & 0xFF),
                                   static_cast<unsigned char>(length >> 8),
                                   static_cast<unsigned char>(order_length & 0xFF),
                                   static_cast<unsigned char>(order_length >> 8)};
  std::memcpy(header, fields, 5);
  std::memcpy(header + 5, name, length);
  return at + 5 + length + order_length;
}

#endif  // PICINDEX_PLATFORM_NAME_BLOCK_H_
