// Matching a folder's names against a pattern, keying each match while its
// name is still in the cache.
#include "platform/folder_matches.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/name_pattern.h"

namespace {

// The block is matched a stretch of this many bytes at a time, without a
// branch on whether each name matches (which would be mispredicted for a
// good share of names), and then the matches of the stretch are keyed while
// its names are still in the cache.
constexpr std::size_t stretch = 65536;

// The keys are made from the depth that the matches so far share. When a
// match shares less, those before it are keyed again; once this many are,
// they are left unkeyed, and all are keyed in a last pass.
constexpr std::size_t keyed_again_at_most = 4096;

// Whether the name at `bytes` begins with the `count` bytes at `first`.
// Both lie in a block, which has bytes to spare after its last name: eight
// are read at once.
inline bool begins_with(const unsigned char* bytes, const unsigned char* first,
                        std::size_t count) {
  static_assert(names_slack >= 8, "eight bytes are read from the start of a name");
  if (count == 0) return true;
  if (count > 8) return std::memcmp(bytes, first, count) == 0;
  std::uint64_t a;
  std::uint64_t b;
  std::memcpy(&a, bytes, 8);
  std::memcpy(&b, first, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  return (a ^ b) << (64 - 8 * count) == 0;
#else
  return (a ^ b) >> (64 - 8 * count) == 0;
#endif
}

// Keys records[0, count) from `depth` on, and summarizes their keys.
void key_from(const unsigned char* block, name_record* records, std::size_t count,
              std::size_t depth, key_summary* summary) {
  for (std::size_t i = 0; i < count; ++i) {
    const block_name name = name_at(block, records[i].at);
    records[i] = name_record_of(name.bytes, name.length, name.kind, records[i].at, depth);
  }
  summarize_keys(records, count, summary);
}

}  // namespace

bool find_matches(const folder_names& folder, const char* name_pattern,
                  folder_matches* matches) {
  const unsigned char* const block = folder.block;
  const std::size_t end = folder.size;
  *matches = folder_matches{};
  summarize_keys(nullptr, 0, &matches->summary);
  const name_tail tail = tail_of(name_pattern);
  name_record* records = nullptr;
  std::size_t found = 0;
  std::size_t capacity = 0;
  std::size_t shared = 0;  // how many leading order bytes the matches share
  bool keyed = true;       // every record so far is keyed from `shared` on
  const unsigned char* first = nullptr;  // the first match's name
  bool enough_memory = true;
  for (std::size_t at = 0, next; at < end && enough_memory;) {
    // Every name of the stretch gets a record's place; only a match keeps it.
    const std::size_t stretch_end = end - at > stretch ? at + stretch : end;
    const std::size_t stretch_found = found;
    for (; at < stretch_end; at = next) {
      __builtin_prefetch(block + at + 1024);  // the block is read in order
      const block_name name = name_at(block, at);
      next = name.next;
      if (found == capacity) {
        // Beyond most_records matches the sort cannot count them.
        const std::size_t grown =
            found < most_records
                ? std::min(grown_capacity(capacity, 1024, found + 1, sizeof(name_record)),
                           most_records)
                : 0;
        void* moved = grown != 0 ? std::realloc(records, grown * sizeof(name_record)) : nullptr;
        if (moved == nullptr) {
          enough_memory = false;
          break;
        }
        records = static_cast<name_record*>(moved);
        capacity = grown;
      }
      const bool matching = tail.valid ? ends_with_tail(tail, name.bytes, name.length)
                                       : name_matches(name_pattern, name.bytes, name.length);
      records[found].at = at;
      found += matching;
    }
    for (std::size_t i = stretch_found; i < found; ++i) {
      const block_name name = name_at(block, records[i].at);
      const unsigned char* bytes = name.bytes;
      const std::size_t length = name.length;
      // Up to their first byte from 0x80 on, names' order bytes are their
      // bytes, folded: the shared run ends there at the latest.
      if (first == nullptr) {
        first = bytes;
        while (shared < length && bytes[shared] < 0x80) ++shared;
      }
      // Most names begin with the very bytes of the shared run.
      if (shared > length || !begins_with(bytes, first, shared)) {
        // Else the same bytes folded, eight at a time; the first's are
        // below 0x80, so a name's byte from 0x80 on ends the run too.
        std::size_t same = 0;
        for (; same < shared; same += 8) {
          const std::uint64_t x = plain_name_key(bytes, length, same);
          const std::uint64_t y = plain_name_key(first, shared, same);
          if (x != y) {
            same += static_cast<std::size_t>(__builtin_clzll(x ^ y)) / 8;
            break;
          }
        }
        if (same > shared) same = shared;
        if (same < shared && keyed) {
          keyed = i <= keyed_again_at_most;
          if (keyed) key_from(block, records, i, same, &matches->summary);
        }
        shared = same;
      }
      if (keyed) {
        records[i] = name_record_of(bytes, length, name.kind, records[i].at, shared);
        summarize_key(&matches->summary, records[i], records[0]);
      }
    }
  }
  if (enough_memory && !keyed) key_from(block, records, found, shared, &matches->summary);
  matches->records = records;
  matches->count = found;
  matches->depth = shared;
  return enough_memory;
}
