// The least work any program can do for the page: one read of the folder and
// a tag for each picture as it comes, in no order, written through a stdio
// buffer. The same tags as picindex's page for names that need no escaping,
// not in the same order. A yardstick for the benchmark, not a program to use.
#include <dirent.h>

#include <cstdio>
#include <cstring>

namespace {

unsigned char fold(unsigned char c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool ends_with(const char* name, std::size_t length, const char* tail, std::size_t n) {
  if (length < n) return false;
  for (std::size_t i = 0; i < n; ++i)
    if (fold(name[length - n + i]) != fold(tail[i])) return false;
  return true;
}

}  // namespace

int main() {
  static const char* const tails[] = {".jpg", ".jpeg", ".gif", ".bmp"};
  static const std::size_t tail_lengths[] = {4, 5, 4, 4};
  std::FILE* out = std::fopen("index.htm", "w");
  if (out == nullptr) return 1;
  std::fputs("<html><head></head><body>", out);
  DIR* dir = opendir(".");
  if (dir == nullptr) return 1;
  while (const dirent* entry = readdir(dir)) {
    const std::size_t length = std::strlen(entry->d_name);
    for (int t = 0; t < 4; ++t) {
      if (ends_with(entry->d_name, length, tails[t], tail_lengths[t])) {
        std::fwrite("<img src=\"", 1, 10, out);
        std::fwrite(entry->d_name, 1, length, out);
        std::fwrite("\">", 1, 2, out);
        break;
      }
    }
  }
  closedir(dir);
  return std::fclose(out) == 0 ? 0 : 1;
}
