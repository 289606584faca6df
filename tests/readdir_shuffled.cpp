// Preloaded into picindex (LD_PRELOAD), a readdir that hands over a
// folder's entries in another order: all of them read first, then shuffled
// by PICINDEX_READDIR_SEED. A file system may list a folder in any order;
// the page must not follow it.
//
// Both readdir and readdir64 are defined here, so neither may stand for the
// other as large-file support would have it.
#undef _FILE_OFFSET_BITS
#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

template <typename Entry>
Entry* shuffled(DIR* dir, Entry* (*real)(DIR*)) {
  static DIR* reading = nullptr;
  static std::vector<Entry> entries;  // whole: no name here is longer than d_name
  static std::size_t next = 0;
  if (dir != reading || next == entries.size()) {  // a new reading
    reading = dir;
    entries.clear();
    next = 0;
    errno = 0;
    while (const Entry* entry = real(dir)) {
      // A record is as long as its name needs, not always the whole struct.
      entries.emplace_back();
      std::memcpy(&entries.back(), entry, std::min<std::size_t>(entry->d_reclen, sizeof(Entry)));
    }
    if (errno != 0) return nullptr;
    const char* seed = std::getenv("PICINDEX_READDIR_SEED");
    std::mt19937 chance(seed != nullptr ? std::strtoul(seed, nullptr, 10) : 0);
    std::shuffle(entries.begin(), entries.end(), chance);
  }
  return next < entries.size() ? &entries[next++] : nullptr;
}

}  // namespace

extern "C" dirent* readdir(DIR* dir) {
  static auto* real = reinterpret_cast<dirent* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir"));
  return shuffled(dir, real);
}

extern "C" dirent64* readdir64(DIR* dir) {
  static auto* real = reinterpret_cast<dirent64* (*)(DIR*)>(dlsym(RTLD_NEXT, "readdir64"));
  return shuffled(dir, real);
}
