// Wildcard matching of names.
#include "platform/name_pattern.h"

bool name_matches(const char* pattern, const char* name) {
  const char* star = nullptr;    // the last `*` seen in the pattern
  const char* resume = nullptr;  // where the name goes on if that `*` takes one more byte
  while (*name != '\0') {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern != '\0' &&
               fold(static_cast<unsigned char>(*pattern)) ==
                   fold(static_cast<unsigned char>(*name))) {
      ++pattern;
      ++name;
    } else if (star != nullptr) {
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  return *pattern == '\0';
}
