// Picking the names of a folder that match a pattern, keyed for sorting.
#include "platform/folder_matches.h"

#include <cstdint>
#include <cstring>

#include "platform/pages.h"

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
void key_from(const unsigned char* block, name_record* records, std::size_t count,
              std::size_t depth, key_summary* summary) {
  key_records(records, count, block, depth);
  summarize_keys(records, count, summary);
}

}  // namespace

void begin_matching(match_progress* progress, const char* name_pattern) {
  progress->pattern = name_pattern;
  progress->tail = tail_of(name_pattern);
  progress->records = nullptr;
  progress->found = 0;
  progress->capacity = 0;
  progress->shared = 0;
  progress->first_at = 0;
  progress->keyed = true;
  summarize_keys(nullptr, 0, &progress->summary);
}

bool match_names(match_progress* progress, const unsigned char* block, std::size_t at,
                 std::size_t end) {
  if (end > UINT32_MAX) return false;  // beyond what a record can point at
  // Kept here, not behind the pointer, so that the loops keep them in
  // registers.
  const name_tail& tail = progress->tail;
  name_record* records = progress->records;
  std::size_t found = progress->found;
  std::size_t capacity = progress->capacity;
  std::size_t shared = progress->shared;
  bool keyed = progress->keyed;
  const unsigned char* first = found > 0 ? name_at(block, progress->first_at).bytes : nullptr;
  bool enough_memory = true;
  for (std::size_t next; at < end && enough_memory;) {
    // Every name of the stretch gets a record's place; only a match keeps it.
    const std::size_t stretch_end = end - at > stretch ? at + stretch : end;
    const std::size_t stretch_found = found;
    for (; at < stretch_end; at = next) {
      __builtin_prefetch(block + at + 1024);  // the block is read in order
      const block_name name = name_at(block, at);
      next = name.next;
      if (found == capacity) {
        const std::size_t grown = capacity == 0 ? 1024 : 2 * capacity;
        void* moved = grow_pages(records, grown * sizeof(name_record));
        if (moved == nullptr) {
          enough_memory = false;
          break;
        }
        records = static_cast<name_record*>(moved);
        capacity = grown;
      }
      const bool matching = tail.valid ? ends_with_tail(tail, name.bytes, name.length)
                                       : name_matches(progress->pattern, name.bytes, name.length);
      records[found].at = static_cast<std::uint32_t>(at);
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
        progress->first_at = records[i].at;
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
          if (keyed) key_from(block, records, i, same, &progress->summary);
        }
        shared = same;
      }
      if (keyed) {
        records[i] = name_record_of(bytes, length, name.kind, records[i].at, shared);
        summarize_key(&progress->summary, records[i].key, records[0].key);
      }
    }
  }
  progress->records = records;
  progress->found = found;
  progress->capacity = capacity;
  progress->shared = shared;
  progress->keyed = keyed;
  return enough_memory;
}

void end_matching(match_progress* progress, const unsigned char* block) {
  if (!progress->keyed) {
    key_from(block, progress->records, progress->found, progress->shared, &progress->summary);
    progress->keyed = true;
  }
}

bool join_matches(match_progress* into, match_progress* more, const unsigned char* block) {
  if (more->found == 0) {
    free_pages(more->records);
    return true;
  }
  if (into->found == 0) {
    free_pages(into->records);
    *into = *more;
    return true;
  }
  const std::size_t count = into->found + more->found;
  if (count > into->capacity) {
    void* grown = grow_pages(into->records, count * sizeof(name_record));
    if (grown == nullptr) {
      free_pages(more->records);
      return false;
    }
    into->records = static_cast<name_record*>(grown);
    into->capacity = count;
  }
  std::memcpy(into->records + into->found, more->records, more->found * sizeof(name_record));
  free_pages(more->records);
  // Both shared runs are ASCII: the run of all is where the two first
  // matches part, folded.
  const unsigned char* a = name_at(block, into->first_at).bytes;
  const unsigned char* b = name_at(block, more->first_at).bytes;
  std::size_t shared = 0;
  while (shared < into->shared && shared < more->shared && fold(a[shared]) == fold(b[shared]))
    ++shared;
  if (!into->keyed || into->shared != shared)
    key_records(into->records, into->found, block, shared);
  if (!more->keyed || more->shared != shared)
    key_records(into->records + into->found, more->found, block, shared);
  into->found = count;
  into->shared = shared;
  into->keyed = true;
  summarize_keys(into->records, count, &into->summary);
  return true;
}

bool find_matches(const folder_names& folder, const char* name_pattern, name_record** matches,
                  std::size_t* count, std::size_t* depth, key_summary* summary) {
  match_progress progress;
  begin_matching(&progress, name_pattern);
  const bool enough_memory = match_names(&progress, folder.block, 0, folder.size);
  if (enough_memory) end_matching(&progress, folder.block);
  *matches = progress.records;
  *count = progress.found;
  *depth = progress.shared;
  *summary = progress.summary;
  return enough_memory;
}
