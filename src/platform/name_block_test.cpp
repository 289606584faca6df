#include "platform/name_block.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "block_of_names.h"
#include "platform/name_order.h"

namespace {

// A block keeps a name of any length a file system may hand over (FUSE
// passes up to 1024 bytes) and far beyond, across the one-byte and the
// three-byte records, each name with its kind.
TEST(NameBlock, NamesOfAnyLengthKeepTheirBytesAndKind) {
  std::vector<std::string> names;
  for (std::size_t length : {1u, 2u, 254u, 255u, 256u, 257u, 765u, 1024u, 4000u, 16383u}) {
    for (const char* tail : {"", "\xc3\xa9", "\xe9"}) {  // each kind
      std::string name;
      for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + (length + i) % 26);
      names.push_back(name.substr(0, length - std::strlen(tail)) + tail);
    }
  }
  const std::vector<unsigned char> block = block_of(names);
  EXPECT_EQ(names_of(block.data(), block.size() - names_slack), names);
  std::size_t non_ascii = 0;
  for (std::size_t at = 0; at < block.size() - names_slack; at = name_at(block.data(), at).next) {
    const block_name name = name_at(block.data(), at);
    EXPECT_EQ(name.kind, kind_of(name.bytes, name.length));
    non_ascii += name.kind == name_kind::plain ? 0 : 1;
  }
  EXPECT_EQ(non_ascii, 20u);
}

}  // namespace
