// Preloaded into picindex (LD_PRELOAD), a readdir that hands over, after a
// folder's own entries, PICINDEX_READDIR_MANY more, each a name of 255
// bytes: its number in eight digits, x's, and ".txt", but ".jpg" for the
// last. So a folder whose names take more than 4 GiB is made without a disk
// to hold it.
//
// Both readdir and readdir64 are defined here, so neither may stand for the
// other as large-file support would have it.
#undef _FILE_OFFSET_BITS
#include <dirent.h>
#include <dlfcn.h>

#include <cstdlib>
#include <cstring>

namespace {

template <typename Entry>
Entry* with_many(DIR* dir, Entry* (*real)(DIR*)) {
  static DIR* reading = nullptr;
  static long made = 0;
  static Entry entry;
  if (dir != reading) {
    reading = dir;
    made = 0;
    std::memset(entry.d_name, 'x', 251);
    std::memcpy(entry.d_name + 251, ".txt", 5);
  }
  if (made == 0) {
    Entry* own = real(dir);
    if (own != nullptr) return own;
  }
  const char* many = std::getenv("PICINDEX_READDIR_MANY");
  const long count = many != nullptr ? std::strtol(many, nullptr, 10) : 0;
  if (made >= count) return nullptr;
  for (long n = made, i = 7; i >= 0; --i, n /= 10) entry.d_name[i] = static_cast<char>('0' + n % 10);
  if (++made == count) std::memcpy(entry.d_name + 251, ".jpg", 5);
  entry.d_ino = static_cast<decltype(entry.d_ino)>(made);
  entry.d_type = DT_REG;
  return &entry;
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  static auto* real = reinterpret_cast<dirent* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir"));
  return with_many(dir, real);
}

extern "C" dirent64* readdir64(DIR* dir) {
  static auto* real = reinterpret_cast<dirent64* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir64"));
  return with_many(dir, real);
}
