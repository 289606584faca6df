// Reading a folder's names into one block, kept while searches use it.
#include "platform/folder_names.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/name_order.h"

namespace {

// The last folder read whole, while it may serve further searches.
folder_names* last_folder = nullptr;

// A block's first size; it doubles from there.
constexpr std::size_t first_block = std::size_t{64} << 10;

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Adds a name to the block, which doubles as it fills (realloc moves a
// large block by remapping its pages, not by copying them). False when
// there is no memory; the block is then as it was.
bool add(folder_names* names, const char* name, std::size_t length) {
  const name_kind kind = kind_of(reinterpret_cast<const unsigned char*>(name), length);
  const std::size_t needed = names->size + name_record_size(length, kind);
  if (needed + names_slack > names->capacity) {
    std::size_t grown = names->capacity < first_block ? first_block : names->capacity * 2;
    while (grown < needed + names_slack) grown *= 2;
    void* moved = std::realloc(names->block, grown);
    if (moved == nullptr) return false;
    names->block = static_cast<unsigned char*>(moved);
    names->capacity = grown;
  }
  put_name(names->block + names->size, name, length, kind);
  names->size = needed;
  return true;
}

// Fails a reading: what was read goes, errno says why.
folder_names* failed(folder_names* names, int error) {
  release_folder_names(names);
  errno = error;
  return nullptr;
}

}  // namespace

folder_names* read_folder_names(DIR* dir, std::size_t longest) {
  // The folder is told by its device and inode, to serve the next search.
  const int descriptor = dirfd(dir);
  if (descriptor < 0) return nullptr;
  struct stat info;
  const bool known = fstat(descriptor, &info) == 0;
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
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      // The end of the folder, or a failure that would leave names out.
      if (errno != 0) return failed(names, errno);
      break;
    }
    if (is_dot_or_dot_dot(entry->d_name)) continue;
    // The name may run past d_name's declared size (FUSE passes up to 1024
    // bytes); readdir's record holds it whole.
    const std::size_t length = std::strlen(entry->d_name);
    if (length > longest || length > longest_block_name) return failed(names, ENAMETOOLONG);
    if (!add(names, entry->d_name, length)) return failed(names, ENOMEM);
  }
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

void release_folder_names(folder_names* names) {
  if (names != nullptr && --names->users == 0) {
    std::free(names->block);
    delete names;
  }
}

void forget_last_folder() {
  release_folder_names(last_folder);
  last_folder = nullptr;
}
