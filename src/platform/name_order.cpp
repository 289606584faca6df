// A name's order bytes, made once as the name is read.
#include "platform/name_order.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/name_pattern.h"
#include "platform/upper_case.h"

namespace {

// Whether the `length` bytes at `bytes` are all below 0x80: eight at a
// time, as most names are ASCII through and through, the last eight
// overlapping those before.
bool all_ascii(const unsigned char* bytes, std::size_t length) {
  constexpr std::uint64_t high = 0x8080808080808080u;
  std::uint64_t eight;
  if (length < 8) {
    for (std::size_t i = 0; i < length; ++i)
      if (bytes[i] >= 0x80) return false;
    return true;
  }
  for (std::size_t i = 0; i + 8 < length; i += 8) {
    std::memcpy(&eight, bytes + i, 8);
    if ((eight & high) != 0) return false;
  }
  std::memcpy(&eight, bytes + length - 8, 8);
  return (eight & high) == 0;
}

// Whether the `count` bytes at `order` are those at `name`, folded: eight
// at a time, then one.
bool folded_equal(const unsigned char* order, const unsigned char* name, std::size_t count) {
  std::size_t k = 0;
  for (std::uint64_t a, b; k + 8 <= count; k += 8) {
    std::memcpy(&a, order + k, 8);
    std::memcpy(&b, name + k, 8);
    if (a != fold_eight(b)) return false;
  }
  for (; k < count; ++k)
    if (order[k] != fold(name[k])) return false;
  return true;
}

// The character of valid UTF-8 of two to four bytes that starts at name[i]:
// its code point in `code`, and its size. 0 when no such character starts
// there: a stray continuation byte, an overlong form, a surrogate, beyond
// U+10FFFF, or cut short.
std::size_t character_at(const unsigned char* name, std::size_t length, std::size_t i,
                         unsigned* code) {
  const unsigned lead = name[i];
  const std::size_t size = lead >= 0xC2 && lead < 0xE0   ? 2
                           : lead >= 0xE0 && lead < 0xF0 ? 3
                           : lead >= 0xF0 && lead < 0xF5 ? 4
                                                         : 0;
  if (size == 0 || i + size > length) return 0;
  unsigned value = lead & (0x7F >> size);
  for (std::size_t k = 1; k < size; ++k) {
    if ((name[i + k] & 0xC0) != 0x80) return 0;
    value = value << 6 | (name[i + k] & 0x3F);
  }
  constexpr unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (value < least[size] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return size;
}

// Writes the order bytes of `unit` to `out`; returns how many (1 to 3).
std::size_t put_unit(unsigned unit, unsigned char* out) {
  if (unit < 0x80) {
    out[0] = static_cast<unsigned char>(unit);
    return 1;
  }
  if (unit < 0x800) {
    out[0] = static_cast<unsigned char>(0xC0 | unit >> 6);
    out[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
    return 2;
  }
  out[0] = static_cast<unsigned char>(0xE0 | unit >> 12);
  out[1] = static_cast<unsigned char>(0x80 | (unit >> 6 & 0x3F));
  out[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
  return 3;
}

}  // namespace

std::size_t put_order_bytes(const unsigned char* name, std::size_t length, unsigned char* out,
                            const block_name& before, order_memory* memory) {
  if (all_ascii(name, length)) {
    memory->ascii = true;
    return 0;
  }
  // The characters that end three bytes or more before the first byte that
  // differs from the name before are the same characters in both, decided
  // by the same bytes, with the same order bytes: those the name before
  // has made, or its own bytes, folded (then written only if need be).
  std::size_t same = 0;
  const std::size_t most = std::min(length, before.length);
  while (same + 8 <= most && std::memcmp(name + same, before.bytes + same, 8) == 0) same += 8;
  while (same < most && name[same] == before.bytes[same]) ++same;
  std::size_t i = same < 3 || memory->ascii ? 0 : same - 3;
  while (i > 0 && (name[i] & 0xC0) == 0x80) --i;  // back to its character's start
  const std::size_t taken = i;
  const bool own_before = before.order == before.bytes;
  std::size_t made = i == 0 ? 0 : memory->order_at[i];
  if (!own_before) std::memcpy(out, before.order, made);
  memory->ascii = false;
  while (i < length) {
    memory->order_at[i] = static_cast<std::uint16_t>(made);
    if (name[i] < 0x80) {
      out[made++] = fold(name[i++]);
      continue;
    }
    unsigned code = 0;
    const std::size_t size = character_at(name, length, i, &code);
    if (size == 0) {  // no part of valid UTF-8
      made += put_unit(0xDC00 + name[i], out + made);
      i += 1;
    } else if (code < 0x10000) {
      made += put_unit(upper_case(code), out + made);
      i += size;
    } else {  // a surrogate pair
      made += put_unit(0xD800 | (code - 0x10000) >> 10, out + made);
      made += put_unit(0xDC00 | (code & 0x3FF), out + made);
      i += size;
    }
  }
  const std::size_t own_from = own_before ? taken : 0;
  if (made == length && folded_equal(out + own_from, name + own_from, length - own_from)) return 0;
  if (own_before)
    for (std::size_t k = 0; k < taken; ++k) out[k] = fold(name[k]);
  return made;
}
