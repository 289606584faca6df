// Picking the names of a folder that match a pattern, keyed for sorting.
#include "platform/folder_matches.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/name_pattern.h"

namespace {

// The keys are made as the names are found, while each is in the cache,
// from the depth that the matches so far share. When a match shares less,
// those before it are keyed again; once this many are, they are left
// unkeyed, and all are keyed in a second pass at the end.
constexpr std::size_t keyed_again_at_most = 4096;

// Keys records[0, count) from `depth` on.
void key_from(const folder_names& folder, name_record* records, std::size_t count,
              std::size_t depth) {
  for (std::size_t i = 0; i < count; ++i) {
    const block_name name = name_at(folder.block, records[i].at);
    if (i + 8 < count) __builtin_prefetch(folder.block + records[i + 8].at + depth);
    records[i] = name_record_of(name.bytes, name.length, name.kind, records[i].at, depth);
  }
}

}  // namespace

bool find_matches(const folder_names& folder, const char* name_pattern, name_record** matches,
                  std::size_t* count, std::size_t* depth) {
  *matches = nullptr;
  *count = 0;
  if (folder.size > UINT32_MAX) return false;  // beyond what a record can point at
  const name_tail tail = tail_of(name_pattern);
  std::size_t capacity = 0;
  std::size_t shared = 0;  // how many leading bytes the matches share, folded
  const unsigned char* first = nullptr;
  bool keyed = true;  // every record so far is keyed from `shared` on
  for (std::size_t at = 0, next; at < folder.size; at = next) {
    __builtin_prefetch(folder.block + at + 1024);  // the block is read in order
    const block_name found = name_at(folder.block, at);
    const unsigned char* name = found.bytes;
    const std::size_t length = found.length;
    next = found.next;
    if (tail.valid ? !ends_with_tail(tail, name, length) : !name_matches(name_pattern, name, length))
      continue;
    if (*count == capacity) {
      capacity = capacity == 0 ? 1024 : 2 * capacity;
      void* grown = std::realloc(*matches, capacity * sizeof(name_record));
      if (grown == nullptr) return false;
      *matches = static_cast<name_record*>(grown);
    }
    // Up to their first byte from 0x80 on, names' order bytes are their
    // bytes, folded: the shared run ends there at the latest.
    if (first == nullptr) {
      first = name;
      while (shared < length && name[shared] < 0x80) ++shared;
    }
    // Most names begin with the very bytes of the shared run.
    if (shared > length || std::memcmp(name, first, shared) != 0) {
      std::size_t same = 0;
      while (same < shared && same < length && name[same] < 0x80 &&
             fold(first[same]) == fold(name[same]))
        ++same;
      if (same < shared && keyed) {
        keyed = *count <= keyed_again_at_most;
        if (keyed) key_from(folder, *matches, *count, same);
      }
      shared = same;
    }
    (*matches)[(*count)++] = keyed ? name_record_of(name, length, found.kind,
                                                     static_cast<std::uint32_t>(at), shared)
                                   : name_record{0, static_cast<std::uint32_t>(at), 0};
  }
  if (!keyed) key_from(folder, *matches, *count, shared);
  *depth = shared;
  return true;
}
