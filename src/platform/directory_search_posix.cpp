// The directory search over POSIX opendir/readdir.
//
// The run's first search reads the working directory's names into a block
// (folder_names.h); every search of the run, the first too, picks from that
// one reading the names that match its pattern, sorts them into the order of
// name_order.h (name_sort.h) and hands them out one at a time. "." and ".." are never yielded.
// readdir's own order is effectively random; this one is fixed. The folder
// is opened once a run, so no later opening can fail between two patterns.
// A folder that cannot be opened for want of permission, or that is gone,
// has no pictures; any other failure to open it, and any failure to read
// it, fails the search: its page would miss pictures.
#include "platform/directory_search.h"

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/folder_names.h"
#include "platform/name_pattern.h"
#include "platform/name_sort.h"

static_assert(sizeof(search_entry::name) >= 256 + names_slack,
              "an entry holds a short name copied in chunks");

struct directory_search {
  name_record* records = nullptr;  // the matches, from malloc; sorted
  std::size_t count = 0;
  std::size_t next = 0;  // the match to hand out next
};

namespace {

// What the run's one reading of the working directory came to.
enum class reading : unsigned char { not_yet, whole, no_pictures, failed };
reading run_reading = reading::not_yet;
folder_names* run_folder = nullptr;  // the names, when read whole

// Whether the last search to yield nothing stopped at a failure that left
// matches out.
bool lost_matches = false;

// Reads the working directory, the first time a run asks.
reading read_working_directory() {
  if (run_reading != reading::not_yet) return run_reading;
  DIR* dir = opendir(".");
  if (dir == nullptr) {
    // Closed to this user, or gone: there is nothing to show. Anything else
    // (an I/O error, no memory or descriptor, a stale handle) may hide
    // pictures.
    const bool nothing = errno == EACCES || errno == EPERM || errno == ENOENT;
    run_reading = nothing ? reading::no_pictures : reading::failed;
    return run_reading;
  }
  run_folder = read_folder_names(dir, longest_name);
  closedir(dir);  // the names are read whole or not at all: nothing is left to lose
  run_reading = run_folder != nullptr ? reading::whole : reading::failed;
  return run_reading;
}

// Puts a record of each name of the run's folder that matches `pattern`
// (see name_matches) into `search`. False when there is no memory for them,
// or the folder holds more names than records may be made for.
bool find_matches(directory_search* search, const char* pattern) {
  const folder_names& folder = *run_folder;
  constexpr std::size_t most = std::min<std::size_t>(most_records, SIZE_MAX / sizeof(name_record));
  if (folder.count > most) return false;
  // Room for every name, though only the matches' is touched.
  auto* records = static_cast<name_record*>(std::malloc(folder.count * sizeof(name_record)));
  if (records == nullptr) return folder.count == 0;
  search->records = records;
  const name_tail tail = tail_of(pattern);
  for (std::size_t at = 0; at < folder.size;) {
    __builtin_prefetch(folder.block + at + 1024);  // the block is read in order
    const block_name name = name_at(folder.block, at);
    // Every name gets a record's place, and only a match keeps it: a branch
    // on whether a name matches would be mispredicted for a good share.
    records[search->count].at = at;
    search->count += ends_with_tail(tail, name.bytes, name.length);
    at = name.next;
  }
  return true;
}

void end(directory_search* search) {
  std::free(search->records);
  delete search;
}

// Ends a search that could not hand out its matches; `lost` when some were
// left out.
search_handle end_early(directory_search* search, bool lost) {
  end(search);
  lost_matches = lost;
  return no_search;
}

void hand_out(directory_search* search, search_entry* entry) {
  const unsigned char* block = run_folder->block;
  const name_record* matches = search->records;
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
  if (search->next + ahead < search->count) {
    const unsigned char* later = block + matches[search->next + ahead].at;
    __builtin_prefetch(later);
    __builtin_prefetch(later + 63);
  }
}

}  // namespace

search_handle search_first(const char* pattern, search_entry* entry) {
  lost_matches = false;
  const reading outcome = read_working_directory();
  if (outcome != reading::whole) {
    lost_matches = outcome == reading::failed;
    return no_search;
  }
  directory_search* search = new (std::nothrow) directory_search;
  if (search == nullptr) {
    lost_matches = true;
    return no_search;
  }
  if (!find_matches(search, pattern)) return end_early(search, true);
  if (search->count == 0) return end_early(search, false);
  sort_names(search->records, search->count, run_folder->block);
  hand_out(search, entry);
  return search;
}

bool search_next(search_handle search, search_entry* entry) {
  lost_matches = false;
  if (search == no_search || search->next + 1 >= search->count) return false;
  ++search->next;
  hand_out(search, entry);
  return true;
}

void search_close(search_handle search) {
  if (search != no_search) end(search);
}

bool search_failed() { return lost_matches; }

void search_forget_folders() {
  free_folder_names(run_folder);
  run_folder = nullptr;
  run_reading = reading::not_yet;
}
