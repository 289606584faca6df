// The directory search over POSIX opendir/readdir.
//
// A search reads the folder's names (or takes those a search of the same
// folder read before: see folder_names.h), picks the ones that match the
// pattern (folder_matches.h), puts them in the order of name_order.h and
// hands them out one at a time. "." and ".." are never yielded. readdir's
// own order is effectively random; this one is fixed. A reading of the folder
// that fails once begun fails the search: its page would miss pictures.
//
// Many matches are sorted by a thread of the search's own: the first ones
// are handed out as soon as they are in their places, while the thread puts
// the others in theirs. In a big folder read afresh, that thread matches the
// names while the folder is still being read, and then sorts them.
#include "platform/directory_search.h"

#include <dirent.h>
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/folder_matches.h"
#include "platform/folder_names.h"
#include "platform/name_order.h"
#include "platform/pages.h"

static_assert(sizeof(search_entry::name) >= 256 + names_slack,
              "an entry holds a short name copied in chunks");

// How far the thread that follows the folder's reading has come.
enum class following : int { matching, matched, given_up };

struct directory_search {
  const char* name_pattern = nullptr;
  folder_names* folder = nullptr;
  name_feed feed;  // for the thread that follows the reading
  std::atomic<following> followed{following::matching};
  name_record* matches = nullptr;  // in the order they are handed out, from grow_pages
  std::size_t count = 0;
  std::size_t next = 0;   // the match to hand out next
  std::size_t depth = 0;  // the matches agree in their order bytes before this
  std::atomic<std::size_t> placed{0};  // how many of the first matches are in their places
  pthread_t sorter{};                  // sorting the matches, when sorter_runs
  bool sorter_runs = false;
  key_summary summary;  // of the matches' keys
  sort_sharing sharing;  // the sort's groups that the search sorts itself while it waits
};

namespace {

// From this many matches on (a sort of a millisecond or so), the sort has a
// thread of its own; below, starting one costs about what it saves.
constexpr std::size_t sorted_alongside = 16384;

// A folder read before whose first part is this many bytes of names or more
// is matched in two parts at once; below, a thread costs about what it saves.
constexpr std::size_t matched_in_parts = std::size_t{256} << 10;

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

// Makes the matches of an ended matching (end_matching) the search's.
void take_matches(directory_search* search, const match_progress* progress) {
  search->matches = progress->records;
  search->count = progress->found;
  search->depth = progress->shared;
  search->summary = progress->summary;
}

// What the thread that follows the reading does: it matches the names as
// they come, then sorts the matches. Without memory for them it gives up, and
// the search matches them itself once the reading is done.
void follow_reading(name_feed* feed) {
  directory_search* search = static_cast<directory_search*>(feed->context);
  match_progress progress;
  begin_matching(&progress, search->name_pattern);
  bool enough_memory = true;
  const unsigned char* block;
  std::size_t end;
  for (std::size_t from = 0; wait_for_names(feed, from, &block, &end); from = end) {
    if (enough_memory) enough_memory = match_names(&progress, block, from, end);
    leave_names(feed);
  }
  block = names_read(feed);
  if (!enough_memory || block == nullptr) {
    free_pages(progress.records);
    search->followed.store(following::given_up, std::memory_order_release);
    return;
  }
  end_matching(&progress, block);
  take_matches(search, &progress);
  search->followed.store(following::matched, std::memory_order_release);
  if (search->count > 0)
    sort_names(search->matches, search->count, block, search->depth, &search->placed,
               &search->summary, &search->sharing);
}

// Waits for the thread that follows the reading to have matched the names;
// false when it gave up (and has ended).
bool wait_for_matches(directory_search* search) {
  following state;
  while ((state = search->followed.load(std::memory_order_acquire)) == following::matching)
    sched_yield();
  if (state == following::matched) return true;
  end_following(&search->feed);
  return false;
}

// The second part of a folder's names, matched on a thread of its own.
struct second_part {
  const folder_names* folder;
  std::size_t from;
  match_progress progress;
  bool enough_memory;
};

void* match_second_part(void* part) {
  second_part* p = static_cast<second_part*>(part);
  p->enough_memory = match_names(&p->progress, p->folder->block, p->from, p->folder->size);
  return nullptr;
}

// Matches the folder's names (find_matches), in a big folder read before
// in two parts at once: the second on a thread of its own. Short of memory
// for that, it matches them in one part.
bool match_folder(directory_search* search) {
  const folder_names& folder = *search->folder;
  second_part second{&folder, names_halfway(folder), {}, false};
  pthread_t helper;
  bool parted = second.from >= matched_in_parts;
  if (parted) {
    begin_matching(&second.progress, search->name_pattern);
    parted = pthread_create(&helper, nullptr, match_second_part, &second) == 0;
  }
  if (parted) {
    match_progress first;
    begin_matching(&first, search->name_pattern);
    const bool enough_memory = match_names(&first, folder.block, 0, second.from);
    pthread_join(helper, nullptr);
    if (enough_memory && second.enough_memory &&
        join_matches(&first, &second.progress, folder.block)) {
      end_matching(&first, folder.block);
      take_matches(search, &first);
      return true;
    }
    if (!second.enough_memory || !enough_memory) free_pages(second.progress.records);
    free_pages(first.records);
  }
  return find_matches(folder, search->name_pattern, &search->matches, &search->count,
                      &search->depth, &search->summary);
}

void* sort_matches(void* search) {
  directory_search* s = static_cast<directory_search*>(search);
  sort_names(s->matches, s->count, s->folder->block, s->depth, &s->placed, &s->summary,
             &s->sharing);
  return nullptr;
}

// Sorts the matches: on a thread of their own when there are many and the
// system gives one, else at once.
void start_sorting(directory_search* search) {
  if (search->count >= sorted_alongside &&
      pthread_create(&search->sorter, nullptr, sort_matches, search) == 0) {
    search->sorter_runs = true;
    return;
  }
  sort_matches(search);
}

// Waits until the match to hand out next is in its place, sorting the last
// groups of the sort meanwhile where that helps; returns how many of the
// matches from the next on are known to be in their places, plus the next.
std::size_t wait_for_next(directory_search* search) {
  for (;;) {
    const std::size_t placed = search->placed.load(std::memory_order_acquire);
    if (placed > search->next) return placed;
    if (search->next >= search->sharing.helped_from) return search->count;
    // Before the first match is handed out, the wait is for the sort's
    // first group, which comes soon; a wait after that says the sort is
    // behind the writing of the page.
    if (search->next == 0 || !help_sort(&search->sharing)) sched_yield();
  }
}

void hand_out(directory_search* search, search_entry* entry) {
  const std::size_t placed = wait_for_next(search);
  const block_name name = name_at(search->folder->block, search->matches[search->next].at);
  // In whole chunks: a copy of a length known only now costs more to set up
  // than the few bytes past the name (the block has room for them). A long
  // name, which the folder's reading let through only if it fits, is rare.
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
  if (search->next + ahead < placed) {
    const unsigned char* later = search->folder->block + search->matches[search->next + ahead].at;
    __builtin_prefetch(later);
    __builtin_prefetch(later + 63);
  }
}

void end(directory_search* search) {
  end_following(&search->feed);
  if (search->sorter_runs) pthread_join(search->sorter, nullptr);
  release_folder_names(search->folder);
  free_pages(search->matches);
  delete search;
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
  search->name_pattern = name_pattern;
  search->feed.follow = follow_reading;
  search->feed.context = search;
  // Once the reading has begun, any failure leaves names out.
  search->folder = read_folder_names(dir, longest_name, &search->feed);
  closedir(dir);
  if (search->folder == nullptr) {
    end(search);
    failed = true;
    return no_search;
  }
  const bool followed = search->feed.started && wait_for_matches(search);
  if (!followed && !match_folder(search)) {
    end(search);
    failed = true;
    return no_search;
  }
  if (search->count == 0) {
    end(search);
    return no_search;
  }
  if (!followed) start_sorting(search);
  hand_out(search, entry);
  return search;
}

bool search_next(search_handle search, search_entry* entry) {
  failed = false;
  if (search == no_search || search->next + 1 >= search->count) return false;
  ++search->next;
  hand_out(search, entry);
  return true;
}

void search_close(search_handle search) {
  if (search != no_search) end(search);
}

bool search_failed() { return failed; }

void search_forget_folders() { forget_last_folder(); }
