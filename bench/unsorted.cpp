// The least work any program can do for the page: one read of the folder and
// a tag for each picture as it comes, in no order, written by picindex's own
// page writer: picindex's page but for the order. A yardstick for the
// benchmark, not a program to use.
#include <dirent.h>

#include <cstdio>
#include <cstring>

#include "page_writer.h"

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
  if ((page_stream = open_page()) == nullptr || write_page_head() != 0) return 1;
  DIR* dir = opendir(".");
  if (dir == nullptr) return 1;
  while (const dirent* entry = readdir(dir)) {
    const std::size_t length = std::strlen(entry->d_name);
    for (int t = 0; t < 4; ++t) {
      if (ends_with(entry->d_name, length, tails[t], tail_lengths[t])) {
        if (write_image_tag(entry->d_name) != 0) return 1;
        break;
      }
    }
  }
  closedir(dir);
  return close_page();
}
