// Matching a name against a wildcard pattern, the same way on every system.
#ifndef PICINDEX_PLATFORM_NAME_PATTERN_H_
#define PICINDEX_PLATFORM_NAME_PATTERN_H_

#include <cstddef>
#include <cstdint>

/// Whether `name` matches `pattern`: `*` stands for any run of bytes, every
/// other byte for itself, with ASCII letters matching in either case.
bool name_matches(const char* pattern, const char* name);

/// The same for a name of `length` bytes, not NUL-terminated.
bool name_matches(const char* pattern, const unsigned char* name, std::size_t length);

/// A pattern that is "*" and a tail of at most eight bytes without '*'
/// ("*.jpg"): a name of eight bytes or more matches it when its last eight,
/// masked, are `last8` (a letter's mask drops its case bit), one test.
struct name_tail {
  const char* pattern;
  bool valid = false;  // the pattern has that form (on a little-endian system)
  std::uint64_t mask = 0;
  std::uint64_t last8 = 0;
};

/// The tail of `pattern`, which stays as it is while the tail is used.
name_tail tail_of(const char* pattern);

/// The byte `c` with an ASCII lower-case letter made upper case: the folding
/// by which names match and are ordered.
inline unsigned char fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

/// Eight bytes, each folded, all at once: a lower-case letter is a byte
/// below 0x80 from 0x61 on and below 0x7B, and loses 0x20.
inline std::uint64_t fold_eight(std::uint64_t bytes) {
  constexpr std::uint64_t ones = 0x0101010101010101u;
  const std::uint64_t low7 = bytes & 0x7F * ones;
  const std::uint64_t from_a = low7 + (0x80 - 'a') * ones;
  const std::uint64_t past_z = low7 + (0x80 - 'z' - 1) * ones;
  const std::uint64_t lower = from_a & ~past_z & ~bytes & 0x80 * ones;
  return bytes - (lower >> 2);
}

/// Whether the name of `length` bytes matches the pattern of `tail`.
inline bool ends_with_tail(const name_tail& tail, const unsigned char* name, std::size_t length) {
  if (!tail.valid || length < 8) return name_matches(tail.pattern, name, length);
  std::uint64_t last8;
  __builtin_memcpy(&last8, name + length - 8, 8);
  return (last8 & tail.mask) == tail.last8;
}

#endif  // PICINDEX_PLATFORM_NAME_PATTERN_H_
