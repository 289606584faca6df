// Reading the names of a folder into one block, and keeping the last
// folder's for the searches of it that follow.
#ifndef PICINDEX_PLATFORM_FOLDER_NAMES_H_
#define PICINDEX_PLATFORM_FOLDER_NAMES_H_

#include <dirent.h>
#include <sys/types.h>

#include <cstddef>

#include "platform/name_block.h"

/// The names of one reading of a folder, one after another in a block, laid
/// out as name_block.h says, with names_slack bytes after the last. "." and
/// ".." are left out.
struct folder_names {
  unsigned char* block = nullptr;  // from malloc
  std::size_t size = 0;            // bytes of the block in use
  std::size_t capacity = 0;        // bytes of the block
  int users = 1;  // the searches using it, and the memory of the last folder
  dev_t device = 0;
  ino_t inode = 0;
};

/// The names of the folder open as `dir`, with one use taken for the caller:
/// the last folder's when `dir` is that folder, else a new reading. Null when
/// the folder could not be read whole, with errno saying why: ENOMEM when
/// there is no memory for the names, ENAMETOOLONG for a name longer than
/// `longest` bytes, else the error of fstat or readdir (EIO, EOVERFLOW, ...).
folder_names* read_folder_names(DIR* dir, std::size_t longest);

/// Gives back a use; the names go with the last one.
void release_folder_names(folder_names* names);

/// Forgets the last folder read, so that the next reading is a fresh one.
void forget_last_folder();

#endif  // PICINDEX_PLATFORM_FOLDER_NAMES_H_
