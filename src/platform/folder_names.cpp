// Reading a folder's names into one block, kept while searches use it.
#include "platform/folder_names.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <new>

#include "platform/name_order.h"
#include "platform/pages.h"

namespace {

// The last folder read whole, while it may serve further searches.
folder_names* last_folder = nullptr;

// A reading is followed from this many bytes of names on: below, starting a
// thread costs about what it saves.
constexpr std::size_t follow_from = std::size_t{256} << 10;

// The follower is handed the names this many bytes at a time: each handing
// over costs a wake-up, and the names are still in the cache.
constexpr std::size_t feed_stretch = std::size_t{64} << 10;

// The follower's stack, with a page below it that no one may touch
// (page_size).
constexpr std::size_t follower_stack = std::size_t{8} << 20;

void* run_follower(void* feed) {
  name_feed* f = static_cast<name_feed*>(feed);
  f->follow(f);
  return nullptr;
}

// Starts the follower, handing it the names so far; if it cannot be, the
// reading goes on without it.
void start_following(name_feed* feed, const folder_names* names) {
  void* stack = mmap(nullptr, page_size() + follower_stack, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  pthread_attr_t attributes;
  if (stack != MAP_FAILED && mprotect(stack, page_size(), PROT_NONE) == 0 &&
      pthread_attr_init(&attributes) == 0) {
    feed->stack = static_cast<unsigned char*>(stack);
    feed->block = names->block;
    feed->ready = names->size;
    feed->settled = names->size;
    feed->started =
        pthread_attr_setstack(&attributes, feed->stack + page_size(), follower_stack) == 0 &&
        pthread_create(&feed->follower, &attributes, run_follower, feed) == 0;
    pthread_attr_destroy(&attributes);
  }
  if (!feed->started) {
    if (stack != MAP_FAILED) munmap(stack, page_size() + follower_stack);
    feed->stack = nullptr;
    feed->follow = nullptr;  // for good
  }
}

// Marks where the next name will begin, unless a mark is near enough.
void mark(folder_names* names) {
  if (names->mark_count > 0 &&
      names->size - names->marks[names->mark_count - 1] < names->mark_every)
    return;
  constexpr unsigned most = sizeof names->marks / sizeof names->marks[0];
  if (names->mark_count == most) {  // every other mark goes
    for (unsigned i = 0; i < most / 2; ++i) names->marks[i] = names->marks[2 * i + 1];
    names->mark_count = most / 2;
    names->mark_every *= 2;
  }
  names->marks[names->mark_count++] = names->size;
}

// Hands the follower the names so far; `whole` when they are all.
void hand_over(name_feed* feed, const folder_names* names, bool whole) {
  pthread_mutex_lock(&feed->lock);
  feed->ready = names->size;
  feed->ended = whole;
  pthread_cond_broadcast(&feed->changed);
  pthread_mutex_unlock(&feed->lock);
}

// Gives the names whose records lie in [at, end) of `block`, added with the
// kind aligned when they have a byte from 0x80 on, their true kind.
void settle_kinds(unsigned char* block, std::size_t at, std::size_t end) {
  while (at < end) {
    const block_name name = name_at(block, at);
    if (name.kind != name_kind::ascii && kind_of(name.bytes, name.length) == name_kind::other)
      block[at + 2] |= 0x40;  // the kind's bit, in the length's high byte
    at = name.next;
  }
}

// Ends the follower that runs for good, and settles the kinds of the names
// it left.
void stop_following(name_feed* feed, folder_names* names) {
  end_following(feed);
  feed->follow = nullptr;
  settle_kinds(names->block, feed->settled, names->size);
}

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Fails a reading: the follower stops, what was read goes, errno says why.
folder_names* failed(folder_names* names, name_feed* feed, int error) {
  if (feed != nullptr) end_following(feed);
  release_folder_names(names);
  errno = error;
  return nullptr;
}

// Grows the block to `capacity` bytes, once the follower is out of it. False
// when there is no memory (the block is then as it was).
bool grow(folder_names* names, std::size_t capacity, name_feed* feed) {
  const bool followed = feed != nullptr && feed->started;
  if (followed) {
    pthread_mutex_lock(&feed->lock);
    while (feed->inside) pthread_cond_wait(&feed->changed, &feed->lock);
  }
  void* moved = grow_pages(names->block, capacity);
  if (moved != nullptr) {
    names->block = static_cast<unsigned char*>(moved);
    names->capacity = capacity;
    if (followed) feed->block = names->block;
  }
  if (followed) pthread_mutex_unlock(&feed->lock);
  return moved != nullptr;
}

// Adds a name to the block, which grows by doubling. False when there is no
// memory, even once the follower has given up its own.
bool add(folder_names* names, const char* name, std::size_t length, name_feed* feed) {
  // While a thread follows the reading, it tells the kinds of names beyond
  // ASCII, which takes decoding them.
  const name_kind kind = feed == nullptr || !feed->started
                             ? kind_of(reinterpret_cast<const unsigned char*>(name), length)
                         : is_ascii(name, length) ? name_kind::ascii
                                                  : name_kind::aligned;
  const std::size_t needed = names->size + name_record_size(length, kind);
  if (needed + names_slack > names->capacity) {
    std::size_t grown = names->capacity < 65536 ? 65536 : names->capacity * 2;
    while (grown < needed + names_slack) grown *= 2;
    if (!grow(names, grown, feed)) {
      if (feed == nullptr || !feed->started) return false;
      stop_following(feed, names);
      if (!grow(names, grown, feed)) return false;
    }
  }
  put_name(names->block + names->size, name, length, kind);
  names->size = needed;
  return true;
}

}  // namespace

bool add_folder_name(folder_names* names, const char* name, std::size_t length) {
  return add(names, name, length, nullptr);
}

bool wait_for_names(name_feed* feed, std::size_t from, const unsigned char** block,
                    std::size_t* end) {
  pthread_mutex_lock(&feed->lock);
  while (!feed->quit && !feed->ended && feed->ready <= from)
    pthread_cond_wait(&feed->changed, &feed->lock);
  const bool more = !feed->quit && feed->ready > from;
  if (more) {
    feed->inside = true;
    *block = feed->block;
    *end = feed->ready;
  }
  pthread_mutex_unlock(&feed->lock);
  if (more && *end > feed->settled) {
    settle_kinds(feed->block, feed->settled, *end);
    feed->settled = *end;
  }
  return more;
}

void leave_names(name_feed* feed) {
  pthread_mutex_lock(&feed->lock);
  feed->inside = false;
  pthread_cond_broadcast(&feed->changed);
  pthread_mutex_unlock(&feed->lock);
}

const unsigned char* names_read(name_feed* feed) {
  pthread_mutex_lock(&feed->lock);
  const unsigned char* block = feed->ended && !feed->quit ? feed->block : nullptr;
  pthread_mutex_unlock(&feed->lock);
  return block;
}

void end_following(name_feed* feed) {
  if (!feed->started) return;
  pthread_mutex_lock(&feed->lock);
  feed->quit = true;
  pthread_cond_broadcast(&feed->changed);
  pthread_mutex_unlock(&feed->lock);
  pthread_join(feed->follower, nullptr);
  munmap(feed->stack, page_size() + follower_stack);
  feed->stack = nullptr;
  feed->started = false;
}

folder_names* read_folder_names(DIR* dir, std::size_t longest, name_feed* feed) {
  struct stat info;
  const bool known = fstat(dirfd(dir), &info) == 0;
  if (known && last_folder != nullptr && last_folder->device == info.st_dev &&
      last_folder->inode == info.st_ino) {
    ++last_folder->users;
    return last_folder;
  }

  folder_names* names = new (std::nothrow) folder_names;
  if (names == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  names->mark_every = feed_stretch;
  // Where the follower is next started or handed names; past the end of
  // any block when there is none.
  std::size_t next_handing = feed != nullptr && feed->follow != nullptr ? follow_from : SIZE_MAX;
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      // The end of the folder, or a failure that would leave names out.
      if (errno != 0) return failed(names, feed, errno);
      break;
    }
    if (is_dot_or_dot_dot(entry->d_name)) continue;
    // The name may run past d_name's declared size (FUSE passes up to 1024
    // bytes); readdir's record holds it whole.
    const std::size_t length = std::strlen(entry->d_name);
    if (length > longest || length > longest_block_name) return failed(names, feed, ENAMETOOLONG);
    if (!add(names, entry->d_name, length, feed)) return failed(names, feed, ENOMEM);
    if (names->size >= next_handing && feed != nullptr) {
      if (!feed->started && feed->follow != nullptr) start_following(feed, names);
      else if (feed->started) hand_over(feed, names, false);
      mark(names);
      next_handing = feed->started ? names->size + feed_stretch : SIZE_MAX;
    }
  }
  if (feed != nullptr && feed->started) hand_over(feed, names, true);
  // A reading stands in for the next only when the folder can be told again.
  if (known) {
    names->device = info.st_dev;
    names->inode = info.st_ino;
    forget_last_folder();
    last_folder = names;
    ++names->users;
  }
  return names;
}

std::size_t names_halfway(const folder_names& names) {
  const std::size_t half = names.size / 2;
  const auto off = [half](std::size_t at) { return at > half ? at - half : half - at; };
  std::size_t best = 0;
  for (unsigned i = 0; i < names.mark_count; ++i)
    if (best == 0 || off(names.marks[i]) < off(best)) best = names.marks[i];
  return best;
}

void release_folder_names(folder_names* names) {
  if (names != nullptr && --names->users == 0) {
    free_pages(names->block);
    delete names;
  }
}

void forget_last_folder() {
  release_folder_names(last_folder);
  last_folder = nullptr;
}
