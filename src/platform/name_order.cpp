// A name's order bytes, made once as the name is read.
#include "platform/name_order.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/name_pattern.h"
#include "platform/upper_case.h"

namespace {

// How many of the `length` bytes at `bytes` come before the first from 0x80
// on: eight at a time, as most names are ASCII through and through, the
// last eight overlapping those before.
std::size_t ascii_run(const unsigned char* bytes, std::size_t length) {
  std::size_t run = 0;
  if (length < 8) {
    while (run < length && bytes[run] < 0x80) ++run;
    return run;
  }
  // Where the first byte from 0x80 on lies among eight, when there is one.
  const auto first_high = [](std::uint64_t eight) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    return static_cast<std::size_t>(__builtin_ctzll(eight)) / 8;
#else
    return static_cast<std::size_t>(__builtin_clzll(eight)) / 8;
#endif
  };
  constexpr std::uint64_t high = 0x8080808080808080u;
  std::uint64_t eight;
  for (; run + 8 < length; run += 8) {
    std::memcpy(&eight, bytes + run, 8);
    if ((eight & high) != 0) return run + first_high(eight & high);
  }
  std::memcpy(&eight, bytes + length - 8, 8);
  return (eight & high) == 0 ? length : length - 8 + first_high(eight & high);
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

// The characters of two bytes (U+0080 to U+07FF), the most common beyond
// ASCII, upper-cased in one look: the two order bytes of each, the first
// the higher, or 0 when its upper case takes three.
struct two_byte_orders {
  std::uint16_t of_code[0x800];
  two_byte_orders() : of_code() {
    for (unsigned code = 0x80; code < 0x800; ++code) {
      unsigned char bytes[3];
      if (put_unit(upper_case(code), bytes) == 2)
        of_code[code] = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
    }
  }
};
const two_byte_orders two_byte_order;


// Where the characters that the name of `length` bytes shares with
// `owner` end: at the last byte they share, backed up to the start of its
// character, or of its run of ASCII, where the owner's order_at was
// written. The characters before are whole before the first byte that
// differs, so both decode them alike; one that byte might go on (a first
// byte and the bytes that go on from it) is left to the rest.
std::size_t shared_characters(const unsigned char* name, std::size_t length,
                              const block_name& owner) {
  std::size_t same = 0;
  const std::size_t most = std::min(length, owner.length);
  while (same + 8 <= most && std::memcmp(name + same, owner.bytes + same, 8) == 0) same += 8;
  while (same < most && name[same] == owner.bytes[same]) ++same;
  std::size_t i = same == 0 ? 0 : same - 1;
  while (i > 0 && ((name[i] & 0xC0) == 0x80 || (name[i] < 0x80 && name[i - 1] < 0x80))) --i;
  return i;
}

// The order bytes of a name, as put_order_bytes made them.
struct made_order {
  std::size_t head;  // the first order bytes of the owner's that it takes
  std::size_t made;  // made after those; 0: its own; own_rest + r: its own from r on
  bool owner;        // it made all its order bytes: the owner from now on
};

// Makes the order bytes of the name of `length` bytes into `out` (room for
// 3 * `length`): all, or those after the characters it shares with `owner`,
// the owner that `memory` tells of, whose it then takes. None (`out` then
// unsaid) when they are its own bytes, ASCII letters upper-cased: every
// ASCII name, and names in scripts without case or in capitals; and none
// after the owner's when only those are (own_rest).
made_order put_order_bytes(const unsigned char* name, std::size_t length, unsigned char* out,
                           const block_name& owner, order_memory* memory) {
  if (ascii_run(name, length) == length) return {0, 0, false};
  std::size_t i = memory->owner_made ? shared_characters(name, length, owner) : 0;
  // Fewer order bytes than this are not worth a name's taking: it makes all
  // its own, and becomes the owner.
  constexpr std::size_t worth = 16;
  const std::size_t head = i == 0 ? 0 : memory->order_at[i];
  const bool owning = head < worth;
  if (owning) i = 0;
  const std::size_t rest = i;
  bool own = true;  // so far, the order bytes made are the name's own bytes
  std::size_t made = 0;
  while (i < length) {
    if (owning) memory->order_at[i] = static_cast<std::uint16_t>(made);
    const unsigned lead = name[i];
    if (lead < 0x80) {  // a run of ASCII, folded eight bytes at a time
      const std::size_t end = i + ascii_run(name + i, length - i);
      for (std::uint64_t eight; i + 8 <= end; i += 8, made += 8) {
        std::memcpy(&eight, name + i, 8);
        eight = fold_eight(eight);
        std::memcpy(out + made, &eight, 8);
      }
      while (i < end) out[made++] = fold(name[i++]);
      continue;
    }
    if (lead >= 0xC2 && lead < 0xE0 && i + 1 < length && (name[i + 1] & 0xC0) == 0x80) {
      const unsigned order = two_byte_order.of_code[(lead & 0x1F) << 6 | (name[i + 1] & 0x3F)];
      if (order != 0) {
        own = own && order == (lead << 8 | name[i + 1]);
        out[made++] = static_cast<unsigned char>(order >> 8);
        out[made++] = static_cast<unsigned char>(order & 0xFF);
        i += 2;
        continue;
      }
    }
    unsigned code = 0;
    const std::size_t size = character_at(name, length, i, &code);
    if (size == 0) {  // no part of valid UTF-8
      made += put_unit(0xDC00 + name[i], out + made);
      own = false;
      i += 1;
    } else if (code < 0x10000) {
      made += put_unit(upper_case(code), out + made);
      own = own && upper_case(code) == code;
      i += size;
    } else {  // a surrogate pair
      made += put_unit(0xD800 | (code - 0x10000) >> 10, out + made);
      made += put_unit(0xDC00 | (code & 0x3FF), out + made);
      own = false;
      i += size;
    }
  }
  if (owning) {
    memory->owner_made = true;
    return {0, own ? 0 : made, true};
  }
  // The owner's order bytes are its own bytes, folded, and so are these:
  // the name holds none. Only these: it holds none after the head.
  if (own && owner.order == owner.bytes) return {0, 0, false};
  return {head, own ? own_rest + rest : made, false};
}

}  // namespace

std::size_t put_name_with_order(unsigned char* block, std::size_t at, const char* name,
                                std::size_t length, order_memory* memory) {
  const block_name owner = memory->owner_made ? name_at(block, memory->owner) : block_name{};
  const made_order order =
      put_order_bytes(reinterpret_cast<const unsigned char*>(name), length,
                      block + held_order_at(at, length), owner, memory);
  const std::size_t owner_order = order.head != 0 ? owner.order - block : 0;
  if (order.owner) memory->owner = at;
  return put_name(block, at, name, length, order.made, order.head, owner_order);
}
