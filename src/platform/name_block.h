// How a block of names holds each name: a header, the name's bytes, and
// then, unless they are its own bytes with the ASCII letters upper-cased,
// its order bytes (name_order.h), so that a sort reads every name's order
// bytes the same way. A name may begin with the order bytes of an earlier
// name of the block, its "owner" (a series of photos shares its title):
// it then holds only the rest.
//
// A short name whose order bytes are its own (most names) has a header of
// one byte, its length (1 to 255). Any other has a zero byte, then three
// numbers of two bytes each, low byte first: its length, how many order
// bytes it holds (0 when they are its own bytes), and how many it takes
// from its owner; when it takes some, six bytes after its order bytes say
// how far back its owner's start. A name that takes some and whose rest is
// its own bytes (a series' " 000123.jpg") holds none: its second number is
// then own_rest + where in its bytes that rest begins. No name is empty,
// so the zero is never a length.
#ifndef PICINDEX_PLATFORM_NAME_BLOCK_H_
#define PICINDEX_PLATFORM_NAME_BLOCK_H_

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>

/// The longest name a block holds: its order bytes, three a byte at most,
/// fit a header's two bytes.
constexpr std::size_t longest_block_name = 16383;

/// A header's second number own_rest + r: the order bytes after the owner's
/// are the name's own bytes from r on. Counts of order bytes stay below it.
constexpr std::size_t own_rest = 0xC000;
static_assert(3 * longest_block_name < own_rest && longest_block_name < 0x10000 - own_rest);

/// Bytes past the last name that a block always has, so that a name may be
/// read in whole chunks of that many bytes.
constexpr std::size_t names_slack = 16;

/// The capacity that a growing block of `capacity` bytes takes to hold
/// `needed`: `first` for a block smaller than that, else doubled as often
/// as it takes. 0 when that many bytes cannot be counted (only a 32-bit
/// system comes near it).
inline std::size_t grown_capacity(std::size_t capacity, std::size_t first, std::size_t needed) {
  std::size_t grown = capacity < first ? first : capacity;
  while (grown < needed) {
    if (grown > SIZE_MAX / 2) return 0;
    grown *= 2;
  }
  return grown;
}

/// One name of a block: its bytes, and where the next name starts. Its
/// order bytes are the first `head_length` of those at `head` (its owner's),
/// then the `order_length` at `order`. Where those are its own bytes, ASCII
/// letters upper-cased, `order` lies in its `bytes` (at their start for a
/// name that takes none), and the ASCII letters there are to be folded.
struct block_name {
  const unsigned char* bytes;
  std::size_t length;
  const unsigned char* head;
  std::size_t head_length;
  const unsigned char* order;
  std::size_t order_length;
  std::size_t next;
};

/// The name whose header starts at offset `at` of `block`.
inline block_name name_at(const unsigned char* block, std::size_t at) {
  const unsigned char* header = block + at;
  if (header[0] != 0) {
    const unsigned char* bytes = header + 1;
    return {bytes, header[0], nullptr, 0, bytes, header[0], at + 1 + header[0]};
  }
  const auto number = [header](int i) { return header[i] | std::size_t{header[i + 1]} << 8; };
  const std::size_t length = number(1);
  const std::size_t made = number(3);
  const std::size_t head_length = number(5);
  const unsigned char* bytes = header + 7;
  if (made == 0) return {bytes, length, nullptr, 0, bytes, length, at + 7 + length};
  const std::size_t held = made < own_rest ? made : 0;  // order bytes after its bytes
  const unsigned char* order = held != 0 ? bytes + length : bytes + (made - own_rest);
  const std::size_t order_length = held != 0 ? held : bytes + length - order;
  const std::size_t end = at + 7 + length + held;
  if (head_length == 0) return {bytes, length, nullptr, 0, order, order_length, end};
  std::uint64_t back = 0;
  std::memcpy(&back, bytes + length + held, 6);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  back = __builtin_bswap64(back);
#endif
  return {bytes, length, header - back, head_length, order, order_length, end + 6};
}

/// The most bytes that the name of `length` bytes takes in a block.
inline std::size_t most_block_bytes(std::size_t length) { return 13 + 4 * length; }

/// Where the order bytes that the name of `length` bytes whose header
/// starts at offset `at` holds go.
inline std::size_t held_order_at(std::size_t at, std::size_t length) { return at + 7 + length; }

/// Puts the name of `length` bytes (1 to longest_block_name) at offset `at`
/// of `block`, where its `made` order bytes are already written, from
/// held_order_at on (0 when they are its own bytes), after the first `head`
/// of those of its owner, which start at offset `owner_order`; a `made` of
/// own_rest + r says that those after the head are its own bytes from r on.
/// Returns where the next name goes.
inline std::size_t put_name(unsigned char* block, std::size_t at, const char* name,
                            std::size_t length, std::size_t made, std::size_t head,
                            std::size_t owner_order) {
  unsigned char* header = block + at;
  if (made == 0 && length <= 255) {
    header[0] = static_cast<unsigned char>(length);
    std::memcpy(header + 1, name, length);
    return at + 1 + length;
  }
  header[0] = 0;
  std::size_t size = 1;
  for (const std::size_t number : {length, made, head}) {
    header[size++] = static_cast<unsigned char>(number & 0xFF);
    header[size++] = static_cast<unsigned char>(number >> 8);
  }
  std::memcpy(header + 7, name, length);
  std::size_t next = held_order_at(at, length) + (made < own_rest ? made : 0);
  if (head != 0) {
    const std::uint64_t back = at - owner_order;
    for (int i = 0; i < 6; ++i) block[next++] = static_cast<unsigned char>(back >> 8 * i);
  }
  return next;
}

#endif  // PICINDEX_PLATFORM_NAME_BLOCK_H_
