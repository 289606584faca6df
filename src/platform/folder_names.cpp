// Reading a folder's names into one block.
#include "platform/folder_names.h"

#include <cerrno>
#include <cstdint>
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

// The name added last, and what telling its kind found, for the next.
struct last_name {
  std::size_t at = 0;
  name_kinding kinding = {name_kind::other, 0};  // other: none yet
};

// Adds a name to the block, which doubles as it fills (realloc moves a
// large block by remapping its pages, not by copying them). False when
// there is no memory, or the block would outgrow the address space or what
// a record can point into; the block is then as it was.
bool add(folder_names* names, last_name* last, const char* name, std::size_t length) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(name);
  const name_kinding kinding =
      names->block == nullptr || last->kinding.kind == name_kind::other
          ? kind_from(bytes, length, 0, 0)
          : kind_after(bytes, length, name_at(names->block, last->at), last->kinding);
  const name_kind kind = kinding.kind;
  const std::size_t needed = names->size + name_record_size(length, kind);
  // A record holds an offset of 44 bits (only a 64-bit system comes near).
  if (static_cast<std::uint64_t>(needed) >> 44 != 0) return false;
  if (needed + names_slack > names->capacity) {
    const std::size_t grown = grown_capacity(names->capacity, first_block, needed + names_slack);
    if (grown == 0) return false;
    void* moved = std::realloc(names->block, grown);
    if (moved == nullptr) return false;
    names->block = static_cast<unsigned char*>(moved);
    names->capacity = grown;
  }
  put_name(names->block + names->size, name, length, kind);
  *last = {names->size, kinding};
  names->size = needed;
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
  last_name last;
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
    if (!add(names, &last, entry->d_name, length)) return give_up(names, ENOMEM);
  }
}

void free_folder_names(folder_names* names) {
  if (names != nullptr) {
    std::free(names->block);
    delete names;
  }
}
