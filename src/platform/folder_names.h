// Reading the names of a folder once, and keeping them for the searches of
// that folder that follow.
#ifndef PICINDEX_PLATFORM_FOLDER_NAMES_H_
#define PICINDEX_PLATFORM_FOLDER_NAMES_H_

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>

/// Bytes past the last name that the block always has, so that a name may be
/// read in whole chunks of that many bytes.
constexpr std::size_t names_slack = 16;

/// The names of one reading of a folder, one after another in a block, each
/// as a length byte and the name's bytes. "." and ".." are left out.
struct folder_names {
  unsigned char* block = nullptr;
  std::size_t size = 0;      // bytes of the block in use
  std::size_t capacity = 0;  // bytes of the block
  int users = 1;             // the searches using it, and the memory of the last folder
  bool whole = true;         // false: reading stopped at a failure, the rest unread
  dev_t device = 0;
  ino_t inode = 0;
};

/// The names of the folder open as `dir`, with one use taken for the caller:
/// the last folder's when `dir` is that folder and it was read whole, else a
/// new reading. Null when there is no memory for them; errno is then ENOMEM.
folder_names* read_folder_names(DIR* dir);

/// Gives back a use; the names go with the last one.
void release_folder_names(folder_names* names);

/// Forgets the last folder read, so that the next reading is a fresh one.
void forget_last_folder();

#endif  // PICINDEX_PLATFORM_FOLDER_NAMES_H_
