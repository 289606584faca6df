// A block of names laid out as the POSIX search keeps a folder's, for the
// tests of what reads one.
#ifndef PICINDEX_TESTS_BLOCK_OF_NAMES_H_
#define PICINDEX_TESTS_BLOCK_OF_NAMES_H_

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/name_block.h"
#include "platform/name_order.h"

/// The names laid out one after another, each with its order bytes made
/// after the one before, as a reading makes them, and the slack a block
/// has after them; `at`, when given, gets where each one's header begins.
inline std::vector<unsigned char> block_of(const std::vector<std::string>& names,
                                           std::vector<std::uint32_t>* at = nullptr) {
  std::vector<unsigned char> block;
  const auto memory = std::make_unique<order_memory>();
  for (const std::string& name : names) {
    const std::size_t begin = block.size();
    if (at != nullptr) at->push_back(static_cast<std::uint32_t>(begin));
    block.resize(begin + most_block_bytes(name.size()) + names_slack);
    block.resize(put_name_with_order(block.data(), begin, name.data(), name.size(), memory.get()));
  }
  block.resize(block.size() + names_slack);
  return block;
}

/// The names of `block`'s first `size` bytes, in order.
inline std::vector<std::string> names_of(const unsigned char* block, std::size_t size) {
  std::vector<std::string> names;
  for (std::size_t at = 0; at < size; at = name_at(block, at).next) {
    const block_name name = name_at(block, at);
    names.emplace_back(reinterpret_cast<const char*>(name.bytes), name.length);
  }
  return names;
}

/// `bytes` with the ASCII letters upper-cased.
inline std::string folded(std::string bytes) {
  for (char& c : bytes)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return bytes;
}

/// The order bytes of a name of a block, as a sort reads them, and whether
/// the block holds them apart from the name's own bytes.
struct order_in_block {
  std::string bytes;
  bool made;
};
inline order_in_block order_bytes_in(const block_name& name) {
  const std::string head(reinterpret_cast<const char*>(name.head), name.head_length);
  const std::string held(reinterpret_cast<const char*>(name.order), name.order_length);
  const bool apart = name.order < name.bytes || name.order >= name.bytes + name.length;
  return {folded(head + held), apart};
}

#endif  // PICINDEX_TESTS_BLOCK_OF_NAMES_H_
