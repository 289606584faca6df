// Matching a folder's names against a pattern.
#include "platform/folder_matches.h"

#include <cstdlib>

#include "platform/name_pattern.h"

bool find_matches(const folder_names& folder, const char* name_pattern,
                  folder_matches* matches) {
  *matches = folder_matches{};
  if (folder.count == 0) return true;
  if (folder.count > most_records) return false;
  // Room for every name, though only the matches' is touched.
  auto* records = static_cast<name_record*>(std::malloc(folder.count * sizeof(name_record)));
  if (records == nullptr) return false;
  const name_tail tail = tail_of(name_pattern);
  std::size_t found = 0;
  for (std::size_t at = 0; at < folder.size;) {
    __builtin_prefetch(folder.block + at + 1024);  // the block is read in order
    const block_name name = name_at(folder.block, at);
    // Every name gets a record's place, and only a match keeps it: a branch
    // on whether a name matches would be mispredicted for a good share.
    records[found].at = at;
    found += tail.valid ? ends_with_tail(tail, name.bytes, name.length)
                        : name_matches(name_pattern, name.bytes, name.length);
    at = name.next;
  }
  matches->records = records;
  matches->count = found;
  return true;
}
