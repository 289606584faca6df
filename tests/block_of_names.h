// A block of names laid out as the POSIX search keeps a folder's, for the
// tests of what reads one.
#ifndef PICINDEX_TESTS_BLOCK_OF_NAMES_H_
#define PICINDEX_TESTS_BLOCK_OF_NAMES_H_

#include <cstdint>
#include <string>
#include <vector>

#include "platform/name_block.h"
#include "platform/name_order.h"

/// The names laid out one after another, each of its kind, with the slack
/// a block has after them; `at`, when given, gets where each one's record
/// begins.
inline std::vector<unsigned char> block_of(const std::vector<std::string>& names,
                                           std::vector<std::uint32_t>* at = nullptr) {
  std::vector<unsigned char> block;
  for (const std::string& name : names) {
    const name_kind kind =
        kind_of(reinterpret_cast<const unsigned char*>(name.data()), name.size());
    const std::size_t begin = block.size();
    if (at != nullptr) at->push_back(static_cast<std::uint32_t>(begin));
    block.resize(begin + name_record_size(name.size(), kind));
    put_name(block.data() + begin, name.data(), name.size(), kind);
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

#endif  // PICINDEX_TESTS_BLOCK_OF_NAMES_H_
