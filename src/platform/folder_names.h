// Reading the names of a folder into one block.
#ifndef PICINDEX_PLATFORM_FOLDER_NAMES_H_
#define PICINDEX_PLATFORM_FOLDER_NAMES_H_

#include <dirent.h>

#include <cstddef>

#include "platform/name_block.h"

/// The names of one reading of a folder, one after another in a block, laid
/// out as name_block.h says, with names_slack bytes after the last. "." and
/// ".." are left out.
struct folder_names {
  unsigned char* block = nullptr;  // from malloc
  std::size_t size = 0;            // bytes of the block in use
  std::size_t capacity = 0;        // bytes of the block
  std::size_t count = 0;           // names
};

/// The names of the folder open as `dir`, read to its end: the caller's, to
/// give back with free_folder_names. Null when the folder could not be read
/// whole, with errno saying why: ENOMEM when there is no memory for the
/// names, ENAMETOOLONG for a name longer than `longest` bytes, else the
/// error of readdir (EIO, EOVERFLOW, ...).
folder_names* read_folder_names(DIR* dir, std::size_t longest);

/// Gives back the names of a reading; null is let be.
void free_folder_names(folder_names* names);

#endif  // PICINDEX_PLATFORM_FOLDER_NAMES_H_
