// The directory search over POSIX opendir/readdir.
//
// A search reads the folder's names into a block (or takes those that a
// search of the same folder read before: folder_names.h), picks the ones
// that match the pattern, keying each for the sort (folder_matches.h), sorts
// them into the order of name_order.h (name_sort.h) and hands them out one
// at a time. "." and ".." are never yielded. readdir's own order is
// effectively random; this one is fixed. A reading of the folder that fails
// once begun fails the search: its page would miss pictures.
#include "platform/directory_search.h"

#include <dirent.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/folder_matches.h"
#include "platform/folder_names.h"
#include "platform/name_sort.h"

static_assert(sizeof(search_entry::name) >= 256 + names_slack,
              "an entry holds a short name copied in chunks");

struct directory_search {
  folder_names* folder = nullptr;
  folder_matches matches;  // sorted
  std::size_t next = 0;    // the match to hand out next
};

namespace {

// Whether the last search to yield nothing stopped at a failure that left
// matches out.
bool failed = false;

bool is_lack_of_resources(int error) {
  return error == ENOMEM || error == EMFILE || error == ENFILE;
}

// Opens the folder that a pattern names before its last '/' ("." without one).
DIR* open_folder_of(const char* pattern, const char* name_pattern) {
  if (name_pattern == pattern) return opendir(".");
  if (name_pattern == pattern + 1) return opendir("/");
  const std::size_t length = static_cast<std::size_t>(name_pattern - 1 - pattern);
  char* folder = strndup(pattern, length);
  if (folder == nullptr) return nullptr;
  DIR* dir = opendir(folder);
  const int error = errno;
  std::free(folder);
  errno = error;
  return dir;
}

void end(directory_search* search) {
  release_folder_names(search->folder);
  std::free(search->matches.records);
  delete search;
}

// Ends a search that could not hand out its matches; `lost` when some were
// left out.
search_handle end_early(directory_search* search, bool lost) {
  end(search);
  failed = lost;
  return no_search;
}

void hand_out(directory_search* search, search_entry* entry) {
  const unsigned char* block = search->folder->block;
  const name_record* matches = search->matches.records;
  const block_name name = name_at(block, matches[search->next].at);
  // In whole chunks: a copy of a length known only now costs more to set up
  // than the few bytes past the name (the block has room for them). A long
  // name is rare.
  if (name.length <= 255) {
    for (std::size_t i = 0; i < name.length; i += names_slack)
      std::memcpy(entry->name + i, name.bytes + i, names_slack);
  } else {
    std::memcpy(entry->name, name.bytes, name.length);
  }
  entry->name[name.length] = '\0';
  // The names lie in the folder's order, not in this one: have one a few
  // matches on fetched into the cache while the caller writes the ones before.
  // A name may run on into the next cache line: that one is fetched too.
  constexpr std::size_t ahead = 16;
  if (search->next + ahead < search->matches.count) {
    const unsigned char* later = block + matches[search->next + ahead].at;
    __builtin_prefetch(later);
    __builtin_prefetch(later + 63);
  }
}

}  // namespace

search_handle search_first(const char* pattern, search_entry* entry) {
  failed = false;
  const char* slash = std::strrchr(pattern, '/');
  const char* name_pattern = slash != nullptr ? slash + 1 : pattern;
  DIR* dir = open_folder_of(pattern, name_pattern);
  if (dir == nullptr) {
    failed = is_lack_of_resources(errno);  // else it cannot be read: no pictures
    return no_search;
  }
  directory_search* search = new (std::nothrow) directory_search;
  if (search == nullptr) {
    closedir(dir);
    failed = true;
    return no_search;
  }
  // Once the reading has begun, any failure leaves names out.
  search->folder = read_folder_names(dir, longest_name);
  closedir(dir);
  if (search->folder == nullptr) return end_early(search, true);
  if (!find_matches(*search->folder, name_pattern, &search->matches))
    return end_early(search, true);
  if (search->matches.count == 0) return end_early(search, false);
  sort_names(search->matches.records, search->matches.count, search->folder->block,
             search->matches.depth, &search->matches.summary);
  hand_out(search, entry);
  return search;
}

bool search_next(search_handle search, search_entry* entry) {
  failed = false;
  if (search == no_search || search->next + 1 >= search->matches.count) return false;
  ++search->next;
  hand_out(search, entry);
  return true;
}

void search_close(search_handle search) {
  if (search != no_search) end(search);
}

bool search_failed() { return failed; }

void search_forget_folders() { forget_last_folder(); }
