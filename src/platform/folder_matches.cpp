// Picking the names of a folder that match a pattern, keyed for sorting.
#include "platform/folder_matches.h"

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

// Keys records[0, count) from `depth` on, and summarizes their keys.
void key_from(const folder_names& folder, name_record* records, std::size_t count,
              std::size_t depth, key_summary* summary) {
  key_records(records, count, folder.block, depth);
  summarize_keys(records, count, summary);
}

}  // namespace

bool find_matches(const folder_names& folder, const char* name_pattern, name_record** matches,
                  std::size_t* count, std::size_t* depth, key_summary* summary) {
  *matches = nullptr;
  *count = 0;
  summarize_keys(nullptr, 0, summary);
  if (folder.size > UINT32_MAX) return false;  // beyond what a record can point at
  const name_tail tail = tail_of(name_pattern);
  // Kept here, not behind the pointers, so that the loops keep them in
  // registers.
  name_record* records = nullptr;
  std::size_t found = 0;
  std::size_t capacity = 0;
  std::size_t shared = 0;  // how many leading bytes the matches share, folded
  const unsigned char* first = nullptr;
  bool keyed = true;  // every record so far is keyed from `shared` on
  for (std::size_t at = 0, next; at < folder.size;) {
    // Every name of the stretch gets a record's place; only a match keeps it.
    const std::size_t stretch_end = folder.size - at > stretch ? at + stretch : folder.size;
    const std::size_t stretch_found = found;
    for (; at < stretch_end; at = next) {
      __builtin_prefetch(folder.block + at + 1024);  // the block is read in order
      const block_name name = name_at(folder.block, at);
      next = name.next;
      if (found == capacity) {
        capacity = capacity == 0 ? 1024 : 2 * capacity;
        void* grown = std::realloc(records, capacity * sizeof(name_record));
        if (grown == nullptr) {
          *matches = records;
          *count = found;
          return false;
        }
        records = static_cast<name_record*>(grown);
      }
      const bool matching = tail.valid ? ends_with_tail(tail, name.bytes, name.length)
                                       : name_matches(name_pattern, name.bytes, name.length);
      records[found].at = static_cast<std::uint32_t>(at);
      found += matching;
    }
    for (std::size_t i = stretch_found; i < found; ++i) {
      const block_name name = name_at(folder.block, records[i].at);
      const unsigned char* bytes = name.bytes;
      const std::size_t length = name.length;
      // Up to their first byte from 0x80 on, names' order bytes are their
      // bytes, folded: the shared run ends there at the latest.
      if (first == nullptr) {
        first = bytes;
        while (shared < length && bytes[shared] < 0x80) ++shared;
      }
      // Most names begin with the very bytes of the shared run.
      if (shared > length || std::memcmp(bytes, first, shared) != 0) {
        std::size_t same = 0;
        while (same < shared && same < length && bytes[same] < 0x80 &&
               fold(first[same]) == fold(bytes[same]))
          ++same;
        if (same < shared && keyed) {
          keyed = i <= keyed_again_at_most;
          if (keyed) key_from(folder, records, i, same, summary);
        }
        shared = same;
      }
      if (keyed) {
        records[i] = name_record_of(bytes, length, name.kind, records[i].at, shared);
        summarize_key(summary, records[i].key, records[0].key);
      }
    }
  }
  if (!keyed) key_from(folder, records, found, shared, summary);
  *matches = records;
  *count = found;
  *depth = shared;
  return true;
}
