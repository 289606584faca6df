// Wildcard matching of names.
#include "platform/name_pattern.h"

#include <cstring>

bool name_matches(const char* pattern, const char* name) {
  return name_matches(pattern, reinterpret_cast<const unsigned char*>(name), std::strlen(name));
}

// Greedy matching with backtracking: on a mismatch only the latest `*` is reopened, taking one
// more name byte each time.
bool name_matches(const char* pattern, const unsigned char* name, std::size_t length) {
  const unsigned char* at = reinterpret_cast<const unsigned char*>(pattern);
  const unsigned char* star = nullptr;  // just past the last `*` seen in the pattern
  std::size_t resume = 0;               // where the name goes on if that `*` takes one more byte
  std::size_t i = 0;
  while (i < length) {
    if (*at == '*') {
      star = ++at;
      resume = i;
    } else if (*at != '\0' && fold(*at) == fold(name[i])) {
      ++at;
      ++i;
    } else if (star != nullptr) {
      // The star swallows the byte at `resume`, and the pattern restarts just past the star from
      // the following name byte.
      at = star;
      i = ++resume;
    } else {
      return false;
    }
  }
  while (*at == '*') ++at;
  return *at == '\0';
}

name_tail tail_of(const char* pattern) {
  name_tail tail{pattern};
  // A pattern not starting with `*` gets length 9, so the next test returns it with valid false.
  const std::size_t length = pattern[0] == '*' ? std::strlen(pattern + 1) : 9;
  if (length > 8 || std::strchr(pattern + 1, '*') != nullptr) return tail;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char c = fold(static_cast<unsigned char>(pattern[1 + i]));
    const bool letter = c >= 'A' && c <= 'Z';
    // For "*.jpg" (length 4), '.' lands at shift 32 and 'G' at 56, the name's last byte being the
    // highest of a little-endian load; mask bytes below 32 stay zero, so those name bytes are
    // free.
    const int shift = static_cast<int>(8 * (8 - length + i));  // little-endian
    tail.mask |= std::uint64_t{letter ? 0xDFu : 0xFFu} << shift;
    tail.last8 |= std::uint64_t{c} << shift;
  }
  tail.valid = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__;
  return tail;
}
