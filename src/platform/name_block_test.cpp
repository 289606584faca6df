#include "platform/name_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "block_of_names.h"
#include "plain_order.h"
#include "platform/name_order.h"

namespace {

// A block keeps a name of any length a file system may hand over (FUSE
// passes up to 1024 bytes) and far beyond, across the one-byte and the
// longer headers, each name with its order bytes: its own, made, or taken
// from an owner with a rest of its own as far on as a name goes.
TEST(NameBlock, NamesOfAnyLengthKeepTheirBytesAndOrderBytes) {
  std::vector<std::string> names;
  for (std::size_t length : {1u, 2u, 254u, 255u, 256u, 257u, 765u, 1024u, 4000u, 16383u}) {
    // Order bytes of its own, as many, and three times as many.
    for (const char* tail : {"", "\xc3\xa9", "\xe9"}) {
      std::string name;
      for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + (length + i) % 26);
      names.push_back(name.substr(0, length - std::strlen(tail)) + tail);
    }
  }
  names.push_back(std::string(longest_block_name, '\xe9'));  // the most order bytes
  for (std::size_t length : {256u, 16383u}) {
    // A title of small Cyrillic letters, then "ab" and a digit: the second
    // takes the title from the first and holds no order bytes of its own.
    std::string title = std::to_string(length);  // no owner's but its own
    while (title.size() + 2 <= length - 3) title += "\xd0\xb6";
    title += std::string(length - 1 - title.size(), 'a');
    names.push_back(title + "1");
    names.push_back(title + "2");
  }
  const std::vector<unsigned char> block = block_of(names);
  EXPECT_EQ(names_of(block.data(), block.size() - names_slack), names);
  std::size_t made = 0;
  for (std::size_t at = 0; at < block.size() - names_slack; at = name_at(block.data(), at).next) {
    const block_name name = name_at(block.data(), at);
    const order_in_block order = order_bytes_in(name);
    const std::string own(reinterpret_cast<const char*>(name.bytes), name.length);
    EXPECT_EQ(order.bytes, order_bytes_of(own)) << name.length << " bytes";
    made += order.made;
  }
  EXPECT_EQ(made, 23u);  // the second of each pair holds none
}

// A growing block doubles to what it needs, and says so when the bytes it
// would take cannot be counted, rather than wrap around to a small size (a
// folder of names beyond a 32-bit address space).
TEST(NameBlock, GrowingNeverOverflows) {
  constexpr std::size_t most = SIZE_MAX;
  const struct {
    std::size_t capacity, first, needed, grown;
  } cases[] = {
      {0, 65536, 1, 65536},
      {0, 65536, 65537, 131072},
      {65536, 65536, 65537, 131072},
      {65536, 65536, 1 << 20, 1 << 20},
      {most / 2 + 1, 1, most / 2 + 2, 0},                   // doubling would wrap
      {most / 4 + 1, 1, most / 4 + 2, 2 * (most / 4 + 1)},  // the last doubling that fits
      {0, 1024, most, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.capacity) + " to hold " + std::to_string(c.needed));
    const std::size_t grown = grown_capacity(c.capacity, c.first, c.needed);
    EXPECT_EQ(grown, c.grown);
    if (grown != 0) {
      EXPECT_GE(grown, c.needed);
    }
  }
}

}  // namespace
