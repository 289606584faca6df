// Matching a name against a wildcard pattern, the same way on every system.
#ifndef PICINDEX_PLATFORM_NAME_PATTERN_H_
#define PICINDEX_PLATFORM_NAME_PATTERN_H_

/// Whether `name` matches `pattern`: `*` stands for any run of bytes, every
/// other byte for itself, with ASCII letters matching in either case.
bool name_matches(const char* pattern, const char* name);

/// The byte `c` with an ASCII lower-case letter made upper case: the folding
/// by which names match and are ordered.
inline unsigned char fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

#endif  // PICINDEX_PLATFORM_NAME_PATTERN_H_
