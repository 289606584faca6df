// Reading the names of a folder once, and keeping them for the searches of
// that folder that follow.
#ifndef PICINDEX_PLATFORM_FOLDER_NAMES_H_
#define PICINDEX_PLATFORM_FOLDER_NAMES_H_

#include <dirent.h>
#include <pthread.h>
#include <sys/types.h>

#include <cstddef>

#include "platform/name_block.h"

/// Bytes past the last name that the block always has, so that a name may be
/// read in whole chunks of that many bytes.
constexpr std::size_t names_slack = 16;

/// The names of one reading of a folder, one after another in a block, laid
/// out as name_block.h says. "." and ".." are left out.
struct folder_names {
  unsigned char* block = nullptr;
  std::size_t size = 0;      // bytes of the block in use
  std::size_t capacity = 0;  // bytes of the block
  int users = 1;             // the searches using it, and the memory of the last folder
  dev_t device = 0;
  ino_t inode = 0;
  // Where some names begin, spread over a followed reading's block, so that
  // it can be matched in parts: a mark at least every `mark_every` bytes.
  std::size_t marks[32];
  unsigned mark_count = 0;
  std::size_t mark_every = 0;
};

/// Where a name begins near the middle of the block of `names`; 0 when
/// none is known.
std::size_t names_halfway(const folder_names& names);

/// A thread that follows a long reading of a folder: it is handed the names
/// a stretch at a time as they are read, and may go on once the reading
/// ends. The reading sets it up; the follower's side is wait_for_names,
/// leave_names and names_read.
struct name_feed {
  void (*follow)(name_feed* feed) = nullptr;  // what the follower does; null: none
  void* context = nullptr;                    // for `follow`
  bool started = false;                       // the follower runs, and is to be ended
  pthread_t follower{};
  unsigned char* stack = nullptr;  // its own, so that it goes when the thread does
  pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
  // Under the lock:
  unsigned char* block = nullptr;  // the block, where it lies now
  std::size_t ready = 0;           // bytes of it handed over
  bool ended = false;              // the reading ended whole
  bool quit = false;               // the follower is to stop
  bool inside = false;             // the follower reads the block: it may not move
  // While the follower runs, names with a byte from 0x80 on are added with
  // the kind aligned; the follower settles their kinds (kind_of) as it is
  // handed them, up to here.
  std::size_t settled = 0;
};

/// The names of the folder open as `dir`, with one use taken for the caller:
/// the last folder's when `dir` is that folder, else a new reading. Null when
/// the folder could not be read whole, with errno saying why: ENOMEM when
/// there is no memory for the names, ENAMETOOLONG for a name longer than
/// `longest` bytes, else readdir's own error (EIO, EOVERFLOW, ...).
///
/// When `feed` has a `follow` and the reading is long, a thread runs
/// `follow(feed)` from some way into the reading on (feed->started); it
/// may outlive the reading, and end_following ends it. If it cannot be
/// started, or there is no memory for both it and the names, the names are
/// read without it (feed->started false). A failed reading ends it.
folder_names* read_folder_names(DIR* dir, std::size_t longest, name_feed* feed = nullptr);

/// For the follower: waits for names past offset `from` of the block, and
/// gives the block and the end of the names handed over so far, their kinds
/// settled. The block stays where it is until leave_names. False when no
/// more will come: the reading ended, failed, or the follower is to stop.
bool wait_for_names(name_feed* feed, std::size_t from, const unsigned char** block,
                    std::size_t* end);

/// For the follower: done with the names that wait_for_names gave.
void leave_names(name_feed* feed);

/// For the follower, once wait_for_names returned false: the block, when
/// the reading ended whole (it then never moves again); else null.
const unsigned char* names_read(name_feed* feed);

/// Stops the follower of `feed`, if one runs, when it next waits for names,
/// and waits until it ends.
void end_following(name_feed* feed);

/// Adds the name of `length` bytes (1 to longest_block_name) to the block,
/// which grows as needed. False when there is no memory.
bool add_folder_name(folder_names* names, const char* name, std::size_t length);

/// Gives back a use; the names go with the last one.
void release_folder_names(folder_names* names);

/// Forgets the last folder read, so that the next reading is a fresh one.
void forget_last_folder();

#endif  // PICINDEX_PLATFORM_FOLDER_NAMES_H_
