// The order of the POSIX search, said as plainly as it can be, for the
// tests to hold the quick ways against.
#ifndef PICINDEX_TESTS_PLAIN_ORDER_H_
#define PICINDEX_TESTS_PLAIN_ORDER_H_

#include <cstddef>
#include <string>

#include "platform/upper_case.h"

// The order, said plainly: each name as UTF-16 units, each unit upper-cased
// by Unicode's simple mapping, a byte that is no part of valid UTF-8 as the
// unit U+DC00 + byte; those compared, then the names' plain bytes. (With
// `upper_cased` false, units_of gives the units as they are.)
inline std::u16string units_of(const std::string& name, bool upper_cased = true) {
  std::u16string units;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  for (std::size_t i = 0; i < name.size();) {
    const unsigned lead = byte(i);
    const std::size_t size = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                           : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    unsigned code = size == 1 ? lead : size == 2 ? lead & 0x1F : size == 3 ? lead & 0x0F : lead & 7;
    bool valid = size != 0 && i + size <= name.size();
    for (std::size_t k = 1; valid && k < size; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      code = code << 6 | (byte(i + k) & 0x3F);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && code >= least[size] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!valid) {
      units += static_cast<char16_t>(0xDC00 + lead);
      ++i;
      continue;
    }
    if (code < 0x10000) {
      units += static_cast<char16_t>(upper_cased ? upper_case(code) : code);
    } else {
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
    i += size;
  }
  return units;
}

// The order bytes of `name`, said plainly: its units, each written as UTF-8
// writes a code point.
inline std::string order_bytes_of(const std::string& name) {
  std::string bytes;
  for (const char16_t unit : units_of(name)) {
    if (unit < 0x80) {
      bytes += static_cast<char>(unit);
    } else if (unit < 0x800) {
      bytes += static_cast<char>(0xC0 | unit >> 6);
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
      bytes += static_cast<char>(0xE0 | unit >> 12);
      bytes += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
      bytes += static_cast<char>(0x80 | (unit & 0x3F));
    }
  }
  return bytes;
}

inline bool plainly_before(const std::string& a, const std::string& b) {
  const std::u16string x = units_of(a), y = units_of(b);
  if (x != y) return x < y;
  return std::basic_string<unsigned char>(a.begin(), a.end()) <
         std::basic_string<unsigned char>(b.begin(), b.end());
}

#endif  // PICINDEX_TESTS_PLAIN_ORDER_H_
