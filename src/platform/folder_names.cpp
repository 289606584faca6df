// Reading a folder's names into one block.
#include "platform/folder_names.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/name_order.h"

namespace {

// A block's first size; it doubles from there.
constexpr std::size_t first_block = std::size_t{64} << 10;

bool is_dot_or_dot_dot(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Adds a name to the block, with its order bytes, made here once. The
// block doubles as it fills (realloc moves a large block by remapping its
// pages, not by copying them). False when there is no memory, or the block
// would outgrow the address space; the block is then as it was.
bool add(folder_names* names, order_memory* memory, const char* name, std::size_t length) {
  const std::size_t most = names->size + most_block_bytes(length) + names_slack;
  if (names->block == nullptr || most > names->capacity) {
    const std::size_t grown = grown_capacity(names->capacity, first_block, most);
    if (grown == 0) return false;
    void* moved = std::realloc(names->block, grown);
    if (moved == nullptr) return false;
    names->block = static_cast<unsigned char*>(moved);
    names->capacity = grown;
  }
  names->size = put_name_with_order(names->block, names->size, name, length, memory);
  ++names->count;
  return true;
}

// Gives up a reading: what was read goes, errno says why.
folder_names* give_up(folder_names* names, int error) {
  free_folder_names(names);
  errno = error;
  return nullptr;
}

}  // namespace

folder_names* read_folder_names(DIR* dir, std::size_t longest) {
  folder_names* names = new (std::nothrow) folder_names;
  if (names == nullptr) {
    errno = ENOMEM;
    return nullptr;
  }
  order_memory memory;  // what the names read so far left for the next
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(dir);
    if (entry == nullptr) {
      // The end of the folder, or a failure that would leave names out.
      if (errno != 0) return give_up(names, errno);
      return names;
    }
    if (is_dot_or_dot_dot(entry->d_name)) continue;
    // The name may run past d_name's declared size (FUSE passes up to 1024
    // bytes); readdir's record holds it whole.
    const std::size_t length = std::strlen(entry->d_name);
    if (length > longest || length > longest_block_name) return give_up(names, ENAMETOOLONG);
    if (!add(names, &memory, entry->d_name, length)) return give_up(names, ENOMEM);
  }
}

void free_folder_names(folder_names* names) {
  if (names != nullptr) {
    std::free(names->block);
    delete names;
  }
}
