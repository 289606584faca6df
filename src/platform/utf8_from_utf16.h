// Names as Windows keeps them (UTF-16) turned into the UTF-8 bytes that every
// other part of picindex works with.
#ifndef PICINDEX_PLATFORM_UTF8_FROM_UTF16_H_
#define PICINDEX_PLATFORM_UTF8_FROM_UTF16_H_

#include <cstddef>

/// Writes the NUL-terminated UTF-16 `wide` to `out` as NUL-terminated UTF-8
/// and returns true, or returns false when that takes more than `capacity`
/// bytes. A surrogate without its partner (a name that is not valid UTF-16)
/// becomes the three bytes of its own code unit, as WTF-8 has it: no valid
/// UTF-8 name has those bytes, so two different names never give the same.
template <typename Unit>
bool utf8_from_utf16(const Unit* wide, char* out, std::size_t capacity) {
  std::size_t at = 0;
  const auto put = [&](unsigned long byte) {
    if (at >= capacity) return false;
    out[at++] = static_cast<char>(byte);
    return true;
  };
  for (std::size_t i = 0; wide[i] != 0; ++i) {
    unsigned long code = static_cast<unsigned long>(wide[i]) & 0xFFFF;
    const unsigned long next = static_cast<unsigned long>(wide[i + 1]) & 0xFFFF;
    if (code >= 0xD800 && code <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
      code = 0x10000 + ((code - 0xD800) << 10) + (next - 0xDC00);
      ++i;
    }
    bool fits;
    if (code < 0x80) {
      fits = put(code);
    } else if (code < 0x800) {
      fits = put(0xC0 | code >> 6) && put(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      fits = put(0xE0 | code >> 12) && put(0x80 | (code >> 6 & 0x3F)) &&
             put(0x80 | (code & 0x3F));
    } else {
      fits = put(0xF0 | code >> 18) && put(0x80 | (code >> 12 & 0x3F)) &&
             put(0x80 | (code >> 6 & 0x3F)) && put(0x80 | (code & 0x3F));
    }
    if (!fits) return false;
  }
  return put(0);
}

#endif  // PICINDEX_PLATFORM_UTF8_FROM_UTF16_H_
