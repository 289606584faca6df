// A name's order bytes and its keys. Plain names, the most, take the quick
// way of name_order.h; an aligned name's order bytes are read where its
// bytes are; any other name's are read from its start.
#include "platform/name_order.h"

#include <algorithm>

#include "platform/upper_case.h"

namespace {

// The character of valid UTF-8 of two to four bytes that starts at name[i]:
// its code point in `code`, and its size. 0 when no such character starts
// there: a byte below 0x80, a stray continuation byte, an overlong form, a
// surrogate, beyond U+10FFFF, or cut short.
[[gnu::always_inline]] inline std::size_t character_at(const unsigned char* name, std::size_t length, std::size_t i,
                                 unsigned* code) {
  const unsigned lead = name[i];
  const auto continues = [name, length](std::size_t at) {
    return at < length && (name[at] & 0xC0) == 0x80;
  };
  if (lead - 0xC2 < 0xE0 - 0xC2) {
    if (!continues(i + 1)) return 0;
    *code = (lead & 0x1F) << 6 | (name[i + 1] & 0x3F);
    return 2;
  }
  if (lead - 0xE0 < 0x10) {
    if (!continues(i + 1) || !continues(i + 2)) return 0;
    *code = (lead & 0x0F) << 12 | (name[i + 1] & 0x3F) << 6 | (name[i + 2] & 0x3F);
    return *code >= 0x800 && (*code < 0xD800 || *code > 0xDFFF) ? 3 : 0;
  }
  if (lead - 0xF0 < 0xF5 - 0xF0) {
    if (!continues(i + 1) || !continues(i + 2) || !continues(i + 3)) return 0;
    *code = (lead & 0x07) << 18 | (name[i + 1] & 0x3F) << 12 | (name[i + 2] & 0x3F) << 6 |
            (name[i + 3] & 0x3F);
    return *code >= 0x10000 && *code <= 0x10FFFF ? 4 : 0;
  }
  return 0;
}

// How many of the `length` bytes at `bytes` come before the first from 0x80
// on: eight at a time, as most names are ASCII through and through, the
// last eight overlapping those before.
inline std::size_t ascii_run(const unsigned char* bytes, std::size_t length) {
  if (length < 8) {
    std::size_t run = 0;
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
  std::size_t run = 0;
  for (; run + 8 < length; run += 8) {
    std::memcpy(&eight, bytes + run, 8);
    if ((eight & high) != 0) return run + first_high(eight & high);
  }
  std::memcpy(&eight, bytes + length - 8, 8);
  return (eight & high) == 0 ? length : length - 8 + first_high(eight & high);
}

// How many order bytes `unit` takes.
inline int size_of_unit(unsigned unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

// Writes the order bytes of `unit` to `out`; returns how many (1 to 3).
inline int put_unit(unsigned unit, unsigned char* out) {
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

// The characters of two bytes of UTF-8 (U+0080 to U+07FF), the most common
// beyond ASCII, upper-cased in one look: their upper case as its two bytes
// of UTF-8, the first the higher, or 0 when it takes three.
struct two_byte_upper_cases {
  unsigned short of_code[0x800];
  two_byte_upper_cases() : of_code() {
    for (unsigned code = 0x80; code < 0x800; ++code) {
      unsigned char bytes[3];
      if (put_unit(upper_case(code), bytes) == 2)
        of_code[code] = static_cast<unsigned short>(bytes[0] << 8 | bytes[1]);
    }
  }
  // For the character whose bytes are `lead` (0xC2 to 0xDF) and `second`.
  unsigned of(unsigned lead, unsigned second) const {
    return of_code[(lead & 0x1F) << 6 | (second & 0x3F)];
  }
};
const two_byte_upper_cases two_byte_upper;

// Writes to `out` (room for six) the order bytes of the character that
// starts at name[i], and puts how many in `*written`; returns how many
// bytes of the name the character takes.
inline std::size_t put_order_bytes(const unsigned char* name, std::size_t length, std::size_t i,
                                   unsigned char* out, int* written) {
  if (name[i] < 0x80) {
    out[0] = fold(name[i]);
    *written = 1;
    return 1;
  }
  unsigned code = 0;
  const std::size_t size = character_at(name, length, i, &code);
  if (size == 0) {  // no part of valid UTF-8: U+DC00 + byte
    *written = put_unit(0xDC00 + name[i], out);
    return 1;
  }
  if (code < 0x10000) {
    *written = put_unit(upper_case(code), out);
  } else {  // a surrogate pair
    *written = put_unit(0xD800 | (code - 0x10000) >> 10, out);
    *written += put_unit(0xDC00 | (code & 0x3FF), out + *written);
  }
  return size;
}

// Where the character that byte `i` of the name of `length` bytes falls
// inside begins; `length` when `i` is past the name.
inline std::size_t character_start(const unsigned char* name, std::size_t length, std::size_t i) {
  if (i >= length) return length;
  while ((name[i] & 0xC0) == 0x80) --i;
  return i;
}

// The eight bytes at `bytes` as a number, the first the highest.
inline std::uint64_t big_endian_64(const unsigned char* bytes) {
  std::uint64_t value;
  std::memcpy(&value, bytes, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  value = __builtin_bswap64(value);
#endif
  return value;
}

// name_record_of for an aligned name: its order bytes from `depth` on are
// where its bytes are, each character upper-cased in its place.
name_record aligned_name_record_of(const unsigned char* name, std::size_t length,
                                   std::size_t at, std::size_t depth) {
  // Two bytes before `depth`, for a character that `depth` falls inside,
  // and two after the twelve, for one that runs past them.
  unsigned char order[2 + 12 + 2] = {};
  std::size_t i = character_start(name, length, depth);
  const std::size_t end = length < depth + 12 ? length : depth + 12;
  while (i < end) {
    unsigned char* out = order + (i + 2 - depth);
    const unsigned lead = name[i];
    if (lead < 0x80) {
      *out = fold(name[i++]);
    } else if (lead < 0xE0) {  // two bytes, upper-cased into two
      const unsigned upper = two_byte_upper.of(lead, name[i + 1]);
      out[0] = static_cast<unsigned char>(upper >> 8);
      out[1] = static_cast<unsigned char>(upper);
      i += 2;
    } else {  // three, upper-cased into three
      unsigned code = 0;
      i += character_at(name, length, i, &code);
      put_unit(upper_case(code), out);
    }
  }
  return {big_endian_64(order + 2), at, static_cast<std::uint32_t>(big_endian_64(order + 6))};
}

// A name's order bytes, one at a time, from a given position among them on.
class order_reader {
 public:
  order_reader(const unsigned char* name, std::size_t length, name_kind kind, std::size_t from)
      : name_(name), length_(length) {
    // Whole characters before `from` are passed over; one that `from` falls
    // inside is read, from there on. An aligned name's order bytes from
    // `from` on start at its byte `from`.
    std::size_t position = 0;
    if (kind == name_kind::aligned) {
      at_ = character_start(name_, length_, from);
      position = at_;
    }
    while (position < from && at_ < length_) {
      at_ += put_order_bytes(name_, length_, at_, pending_, &pending_count_);
      position += static_cast<std::size_t>(pending_count_);
    }
    if (position > from) pending_at_ = pending_count_ - static_cast<int>(position - from);
    else pending_count_ = 0;
  }

  // The next order byte; 0 past the last.
  unsigned next() {
    if (pending_at_ == pending_count_) {
      if (at_ >= length_) return 0;
      at_ += put_order_bytes(name_, length_, at_, pending_, &pending_count_);
      pending_at_ = 0;
    }
    return pending_[pending_at_++];
  }

 private:
  const unsigned char* name_;
  std::size_t length_;
  std::size_t at_ = 0;  // the next byte of the name to read
  unsigned char pending_[6] = {};
  int pending_count_ = 0;  // order bytes of the last character read
  int pending_at_ = 0;     // of those, the next to hand out
};

// Whether name `a` comes before `b`, both known to agree in their order
// bytes before `from`.
bool comes_before_from(const block_name& a, const block_name& b, std::size_t from) {
  if (a.kind == name_kind::plain && b.kind == name_kind::plain) {
    for (std::size_t i = from; i < a.length && i < b.length; ++i) {
      if (fold(a.bytes[i]) != fold(b.bytes[i])) return fold(a.bytes[i]) < fold(b.bytes[i]);
    }
    if (a.length != b.length) return a.length < b.length;
  } else {
    order_reader x(a.bytes, a.length, a.kind, from), y(b.bytes, b.length, b.kind, from);
    for (unsigned p = 1, q = 1; p != 0;) {
      p = x.next(), q = y.next();
      if (p != q) return p < q;
    }
  }
  // Equal in their order bytes: plain bytes decide.
  return std::lexicographical_compare(a.bytes, a.bytes + a.length, b.bytes, b.bytes + b.length);
}

}  // namespace

name_kind kind_of(const unsigned char* name, std::size_t length) {
  name_kind kind = name_kind::plain;
  for (std::size_t i = 0; i < length;) {
    if (name[i] < 0x80) {
      i += ascii_run(name + i, length - i);
      continue;
    }
    // A byte that is no part of valid UTF-8 takes three order bytes, a
    // character beyond U+FFFF six, and a few characters' upper case another
    // number of bytes than they do.
    unsigned code = 0;
    const std::size_t size = character_at(name, length, i, &code);
    if (size == 0 || size == 4) return name_kind::other;
    if (size == 2) {
      const unsigned upper = two_byte_upper.of(name[i], name[i + 1]);
      if (upper == 0) return name_kind::other;
      if (upper != (unsigned{name[i]} << 8 | name[i + 1])) kind = name_kind::aligned;
    } else {
      const unsigned upper = upper_case(code);
      if (upper != code) {
        if (size_of_unit(upper) != 3) return name_kind::other;
        kind = name_kind::aligned;
      }
    }
    i += size;
  }
  return kind;
}

name_record other_name_record_of(const unsigned char* name, std::size_t length, name_kind kind,
                                 std::size_t at, std::size_t depth) {
  if (kind == name_kind::aligned) return aligned_name_record_of(name, length, at, depth);
  order_reader reader(name, length, kind, depth);
  std::uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key = key << 8 | reader.next();
  std::uint32_t more = 0;
  for (int i = 0; i < 4; ++i) more = more << 8 | reader.next();
  return {key, at, more};
}

std::uint64_t key_records(name_record* records, std::size_t count, const unsigned char* block,
                          std::size_t depth) {
  // The names lie all over the block by now: each is fetched sixteen
  // records ahead, enough to cover a fetch from memory at a record's keying
  // cost.
  constexpr std::size_t ahead = 16;
  std::uint64_t varying = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (i + ahead < count) {
      const unsigned char* later = block + records[i + ahead].at + 1 + depth;
      __builtin_prefetch(later);
      __builtin_prefetch(later + 11);  // the key's bytes may run into the next line
    }
    const block_name name = name_at(block, records[i].at);
    records[i] = name_record_of(name.bytes, name.length, name.kind, records[i].at, depth);
    varying |= records[i].key ^ records[0].key;
  }
  return varying;
}

bool record_comes_before(const unsigned char* block, const name_record& a, const name_record& b,
                         std::size_t depth) {
  if (a.key != b.key) return a.key < b.key;
  if (a.more != b.more) return a.more < b.more;
  return comes_before_from(name_at(block, a.at), name_at(block, b.at), depth + 12);
}
