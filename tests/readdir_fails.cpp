// Preloaded into picindex (LD_PRELOAD), a readdir that hands over
// PICINDEX_READDIR_FAILS_AFTER entries of each folder reading and then fails
// with PICINDEX_READDIR_ERROR (an errno number; EIO when unset), as a disk or
// a network file system may midway.
//
// Both readdir and readdir64 are defined here, so neither may stand for the
// other as large-file support would have it.
#undef _FILE_OFFSET_BITS
#include <dirent.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdlib>

namespace {

long setting(const char* name, long otherwise) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::strtol(value, nullptr, 10) : otherwise;
}

// Counts the entries handed over by the reading of `dir` under way.
template <typename Entry>
Entry* failing(DIR* dir, Entry* (*real)(DIR*)) {
  static DIR* reading = nullptr;
  static long handed = 0;
  if (dir != reading) {
    reading = dir;
    handed = 0;
  }
  if (handed >= setting("PICINDEX_READDIR_FAILS_AFTER", -1) &&
      setting("PICINDEX_READDIR_FAILS_AFTER", -1) >= 0) {
    errno = static_cast<int>(setting("PICINDEX_READDIR_ERROR", EIO));
    return nullptr;
  }
  Entry* entry = real(dir);
  if (entry != nullptr) ++handed;
  return entry;
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  static auto* real = reinterpret_cast<dirent* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir"));
  return failing(dir, real);
}

extern "C" dirent64* readdir64(DIR* dir) {
  static auto* real = reinterpret_cast<dirent64* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir64"));
  return failing(dir, real);
}
