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

// The cursor of an aligned name at its order byte `depth`: its order bytes
// from any position on start at the same position of its bytes.
order_cursor aligned_cursor(const unsigned char* name, std::size_t length, std::size_t depth) {
  if (depth >= length) return static_cast<order_cursor>(length << 3);
  const std::size_t start = character_start(name, length, depth);
  return static_cast<order_cursor>(start << 3 | (depth - start));
}

// The record of an aligned name from `depth` on: its order bytes are where
// its bytes are, each character upper-cased in its place.
name_record aligned_name_record_of(const unsigned char* name, std::size_t length,
                                   std::size_t at, std::size_t depth) {
  // Two bytes before `depth`, for a character that `depth` falls inside,
  // and two after the eight, for one that runs past them.
  unsigned char order[2 + 8 + 2] = {};
  std::size_t i = character_start(name, length, depth);
  const std::size_t end = length < depth + 8 ? length : depth + 8;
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
  name_record record{big_endian_64(order + 2), at, 0};
  record.resume = aligned_cursor(name, length, depth + 8);
  return record;
}

// A name's order bytes, one at a time, from a cursor on.
class order_reader {
 public:
  order_reader(const unsigned char* name, std::size_t length, name_kind kind, order_cursor cursor)
      : name_(name), length_(length), plain_(kind == name_kind::plain), at_(cursor >> 3) {
    const int skip = static_cast<int>(cursor & 7);
    if (skip > 0 && at_ < length_) {  // a character begun: the rest of its order bytes
      character_at_ = at_;
      at_ += put_order_bytes(name_, length_, at_, pending_, &pending_count_);
      pending_at_ = skip;
    }
  }

  // The next order byte; 0 past the last.
  unsigned next() {
    if (pending_at_ == pending_count_) {
      if (at_ >= length_) return 0;
      if (plain_) return fold(name_[at_++]);
      character_at_ = at_;
      at_ += put_order_bytes(name_, length_, at_, pending_, &pending_count_);
      pending_at_ = 0;
    }
    return pending_[pending_at_++];
  }

  // Where the next order byte comes from.
  order_cursor cursor() const {
    if (pending_at_ < pending_count_)
      return static_cast<order_cursor>(character_at_ << 3 | static_cast<unsigned>(pending_at_));
    return static_cast<order_cursor>(at_ << 3);
  }

 private:
  const unsigned char* name_;
  std::size_t length_;
  bool plain_;              // read byte by byte, the letters folded
  std::size_t at_;          // the next byte of the name to read
  std::size_t character_at_ = 0;  // where the last character read starts
  unsigned char pending_[6] = {};
  int pending_count_ = 0;  // order bytes of the last character read
  int pending_at_ = 0;     // of those, the next to hand out
};

// How many of the `most` bytes at `a` and at `b` are the same before the
// first that differs: eight at a time.
std::size_t same_bytes(const unsigned char* a, const unsigned char* b, std::size_t most) {
  std::size_t same = 0;
  for (; same + 8 <= most; same += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a + same, 8);
    std::memcpy(&y, b + same, 8);
    if (x != y) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
      return same + static_cast<std::size_t>(__builtin_ctzll(x ^ y)) / 8;
#else
      return same + static_cast<std::size_t>(__builtin_clzll(x ^ y)) / 8;
#endif
    }
  }
  while (same < most && a[same] == b[same]) ++same;
  return same;
}

// How many of the order bytes of two plain names from their byte `from` on,
// up to `most`, they share before the first that differs or ends.
std::size_t shared_plain_run(const block_name& a, const block_name& b, std::size_t from,
                             std::size_t most) {
  // Most names of a group share the very bytes (a series' title in one
  // spelling): those at once, then the same bytes with the letters folded.
  std::size_t run = 0;
  if (from < a.length && from < b.length)
    run = same_bytes(a.bytes + from, b.bytes + from,
                     std::min({a.length - from, b.length - from, most}));
  for (; run < most; run += 8) {
    const std::uint64_t x = plain_name_key(a.bytes, a.length, from + run);
    const std::uint64_t y = plain_name_key(b.bytes, b.length, from + run);
    // Order bytes are never 0 within a name: a 0 is its end. `ends` has the
    // high bit of each byte of x that is 0, and no other.
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Fu;
    const std::uint64_t ends = ~(((x & low7) + low7) | x | low7);
    std::size_t same = x == y ? 8 : static_cast<std::size_t>(__builtin_clzll(x ^ y)) / 8;
    if (ends != 0) same = std::min(same, static_cast<std::size_t>(__builtin_clzll(ends)) / 8);
    if (same < 8) return std::min(most, run + same);
  }
  return most;
}

// Whether a name read from `cursor` on is read character by character from
// there: any name but a plain one whose cursor falls inside a character.
bool at_a_character(const block_name& name, order_cursor cursor) {
  const std::size_t byte = cursor >> 3;
  return name.kind != name_kind::plain || byte >= name.length || (name.bytes[byte] & 0xC0) != 0x80;
}

}  // namespace

name_kinding kind_from(const unsigned char* name, std::size_t length, std::size_t from,
                       std::size_t first_cased) {
  name_kind kind = first_cased < from ? name_kind::aligned : name_kind::plain;
  for (std::size_t i = from; i < length;) {
    if (name[i] < 0x80) {
      i += ascii_run(name + i, length - i);
      continue;
    }
    // A byte that is no part of valid UTF-8 takes three order bytes, a
    // character beyond U+FFFF six, and a few characters' upper case another
    // number of bytes than they do.
    unsigned code = 0;
    const std::size_t size = character_at(name, length, i, &code);
    if (size == 0 || size == 4) return {name_kind::other, first_cased};
    bool cased = false;
    if (size == 2) {
      const unsigned upper = two_byte_upper.of(name[i], name[i + 1]);
      if (upper == 0) return {name_kind::other, first_cased};
      cased = upper != (unsigned{name[i]} << 8 | name[i + 1]);
    } else {
      const unsigned upper = upper_case(code);
      if (upper != code && size_of_unit(upper) != 3) return {name_kind::other, first_cased};
      cased = upper != code;
    }
    if (cased && kind == name_kind::plain) {
      kind = name_kind::aligned;
      first_cased = i;
    }
    i += size;
  }
  return {kind, kind == name_kind::plain ? length : first_cased};
}

name_kinding kind_after(const unsigned char* name, std::size_t length, const block_name& before,
                        const name_kinding& known) {
  // An ASCII name is plain at once; else the ASCII bytes it begins with.
  const std::size_t ascii = ascii_run(name, length);
  if (ascii == length) return {name_kind::plain, length};
  // The characters that end three bytes or more before the first byte that
  // differs are the same characters in both: whole, valid UTF-8, and read
  // from the same bytes.
  const std::size_t same = known.kind == name_kind::other
                               ? 0
                               : same_bytes(name, before.bytes, std::min(length, before.length));
  if (same < ascii + 4) return kind_from(name, length, ascii, ascii);
  const std::size_t from = character_start(name, length, same - 3);
  return kind_from(name, length, from, known.first_cased < from ? known.first_cased : from);
}

order_cursor cursor_at(const unsigned char* name, std::size_t length, name_kind kind,
                       std::size_t depth) {
  if (kind == name_kind::plain) return static_cast<order_cursor>(std::min(depth, length) << 3);
  if (kind == name_kind::aligned) return aligned_cursor(name, length, depth);
  // An other name is read from its start: an ASCII run at a time, each of
  // its bytes an order byte, and each other character whole.
  std::size_t i = 0;
  std::size_t position = 0;
  while (position < depth && i < length) {
    if (name[i] < 0x80) {
      const std::size_t run = std::min(ascii_run(name + i, length - i), depth - position);
      i += run;
      position += run;
      continue;
    }
    unsigned char order[6];
    int count = 0;
    const std::size_t size = put_order_bytes(name, length, i, order, &count);
    if (position + static_cast<std::size_t>(count) > depth)
      return static_cast<order_cursor>(i << 3 | (depth - position));
    i += size;
    position += static_cast<std::size_t>(count);
  }
  return static_cast<order_cursor>(i << 3);  // the name's end
}

name_record name_record_from(const unsigned char* name, std::size_t length, name_kind kind,
                             std::size_t at, order_cursor cursor) {
  if (kind == name_kind::plain) return name_record_of(name, length, kind, at, cursor >> 3);
  if (kind == name_kind::aligned)
    return aligned_name_record_of(name, length, at, (cursor >> 3) + (cursor & 7));
  order_reader reader(name, length, kind, cursor);
  std::uint64_t key = 0;
  for (int i = 0; i < 8; ++i) key = key << 8 | reader.next();
  name_record record{key, at, 0};
  record.resume = reader.cursor();
  return record;
}

namespace {

// The names of a group lie all over the block by the time it is keyed
// again: each is fetched this many records before it is read, enough to
// cover a fetch from memory at a record's keying cost.
constexpr std::size_t ahead = 16;

// Fetches what reading the name of `records[i + ahead]`, when there is one,
// from `past` bytes after its cursor on takes: its length, and the bytes
// there (which may run into the next line).
inline void fetch_ahead(const name_record* records, std::size_t i, std::size_t count,
                        const unsigned char* block, std::size_t past = 0) {
  if (i + ahead >= count) return;
  const name_record& later = records[i + ahead];
  __builtin_prefetch(block + later.at);
  const unsigned char* bytes = block + later.at + 1 + (later.resume >> 3) + past;
  __builtin_prefetch(bytes);
  __builtin_prefetch(bytes + 7);
}

// Keys each of `records[0, count)`, names of `block`, with the eight order
// bytes after those it holds (from its `resume`); returns where the new keys
// differ.
key_variation key_records(name_record* records, std::size_t count, const unsigned char* block) {
  key_variation variation = 0;
  for (std::size_t i = 0; i < count; ++i) {
    fetch_ahead(records, i, count, block);
    const block_name name = name_at(block, records[i].at);
    records[i] = name_record_from(name.bytes, name.length, name.kind, records[i].at,
                                  records[i].resume);
    variation |= records[i].key ^ records[0].key;
  }
  return variation;
}

}  // namespace

key_variation key_past_shared_run(name_record* records, std::size_t count,
                                  const unsigned char* block) {
  // Every name is held against the first. Two plain names share order
  // bytes where they share bytes, letters folded. Any other pair is held
  // byte against byte from their cursors: where they have the same bytes,
  // every character that those bytes decide is the same character, and the
  // first name's characters tell how many order bytes they make.
  const block_name first = name_at(block, records[0].at);
  const order_cursor from = records[0].resume;
  constexpr std::size_t none = ~std::size_t{0};
  std::size_t plain_run = none;  // order bytes shared with the plain names
  std::size_t byte_run = none;   // bytes shared with the others
  // A run shorter than a key's eight order bytes is read as keys are read:
  // most groups part that soon, and give up the look after a few names.
  constexpr std::size_t worth = 8;
  std::size_t seen = 1;
  for (; seen < count && plain_run >= worth && byte_run >= worth + 4; ++seen) {
    fetch_ahead(records, seen, count, block);
    const block_name name = name_at(block, records[seen].at);
    const order_cursor cursor = records[seen].resume;
    if (first.kind == name_kind::plain && name.kind == name_kind::plain) {
      plain_run = shared_plain_run(first, name, from >> 3, plain_run == none ? 16384 : plain_run);
    } else if ((cursor & 7) != (from & 7) || !at_a_character(first, from) ||
               !at_a_character(name, cursor) || (cursor >> 3) > name.length ||
               (from >> 3) > first.length) {
      byte_run = 0;
    } else {
      const std::size_t left =
          std::min(name.length - (cursor >> 3), first.length - (from >> 3));
      byte_run = same_bytes(first.bytes + (from >> 3), name.bytes + (cursor >> 3),
                            std::min(left, byte_run));
    }
  }
  // The first name's characters within the bytes shared: how many order
  // bytes they make, up to plain_run, and where that leaves a cursor. A
  // character is decided by its own bytes; a byte that is no part of valid
  // UTF-8 by the three after it too, which might have made it part of one.
  std::size_t run = plain_run;
  std::size_t bytes = 0;  // bytes of the first name passed, from its cursor
  int skip = static_cast<int>(from & 7);
  if (byte_run != none) {
    run = 0;
    const std::size_t start = from >> 3;
    while (bytes < byte_run && run < plain_run) {
      unsigned char order[6];
      int made = 0;
      const std::size_t size = put_order_bytes(first.bytes, first.length, start + bytes, order, &made);
      const std::size_t deciding = size == 1 && first.bytes[start + bytes] >= 0x80 ? 4 : size;
      if (bytes + deciding > byte_run) break;
      const std::size_t available = static_cast<std::size_t>(made - skip);
      if (run + available > plain_run) {  // the plain names part inside this character
        skip += static_cast<int>(plain_run - run);
        run = plain_run;
        break;
      }
      run += available;
      bytes += size;
      skip = 0;
    }
  }
  if (seen < count || run < worth || run == none) return key_records(records, count, block);
  key_variation variation = 0;
  for (std::size_t i = 0; i < count; ++i) {
    fetch_ahead(records, i, count, block, byte_run == none ? run : bytes);
    const block_name name = name_at(block, records[i].at);
    const order_cursor cursor = records[i].resume;
    const order_cursor past =
        first.kind == name_kind::plain && name.kind == name_kind::plain
            ? static_cast<order_cursor>(((cursor >> 3) + run) << 3)
            : static_cast<order_cursor>(((cursor >> 3) + bytes) << 3 | static_cast<unsigned>(skip));
    records[i] = name_record_from(name.bytes, name.length, name.kind, records[i].at, past);
    variation |= records[i].key ^ records[0].key;
  }
  return variation;
}

namespace {

// Keys each of `records[0, count)` with eight of its name's bytes from its
// byte `from` on, and sorts them by those keys. Names that tie in them are
// compared by their bytes from `compare_from` on; with a `compare_from` of
// 0 they are left for the caller to sort again.
void sort_by_eight_bytes(name_record* records, std::size_t count, const unsigned char* block,
                         std::size_t from, std::size_t compare_from) {
  for (std::size_t i = 0; i < count; ++i) {
    const block_name name = name_at(block, records[i].at);
    records[i].key = eight_bytes_at(name.bytes, name.length, from);
  }
  std::sort(records, records + count,
            [block, compare_from](const name_record& a, const name_record& b) {
              if (a.key != b.key || compare_from == 0) return a.key < b.key;
              const block_name x = name_at(block, a.at);
              const block_name y = name_at(block, b.at);
              if (x.length <= compare_from || y.length <= compare_from)
                return x.length < y.length;
              return std::lexicographical_compare(x.bytes + compare_from, x.bytes + x.length,
                                                  y.bytes + compare_from, y.bytes + y.length);
            });
}

}  // namespace

void sort_by_bytes(name_record* records, std::size_t count, const unsigned char* block) {
  if (count < 2) return;
  // Keyed by eight of their bytes from the first where they differ, and
  // those that tie in them by the next eight: most are told apart by the
  // keys alone, and the rest compared.
  const block_name first = name_at(block, records[0].at);
  std::size_t shared = first.length;
  for (std::size_t i = 1; i < count; ++i) {
    const block_name name = name_at(block, records[i].at);
    shared = same_bytes(first.bytes, name.bytes, std::min(shared, name.length));
  }
  sort_by_eight_bytes(records, count, block, shared, 0);
  for (std::size_t i = 0, j; i < count; i = j) {
    for (j = i + 1; j < count && records[j].key == records[i].key;) ++j;
    if (j - i >= 2) sort_by_eight_bytes(records + i, j - i, block, shared + 8, shared + 16);
  }
}
