// Sorting names in the search's order: an in-place radix sort (American flag
// sort) over eight order bytes of each name at a time, kept in its record,
// so that most steps read no name at all. Names that share a longer run of
// order bytes are keyed again further in; small groups are finished by
// comparing the twelve order bytes each record holds, and those that tie in
// all twelve are keyed again. ASCII names, the most, take a quicker way to
// their order bytes.
#include "platform/name_order.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/name_block.h"
#include "platform/name_pattern.h"
#include "platform/upper_case.h"

namespace {

// Below this many records a group is sorted by comparison of the twelve
// order bytes its records hold (sort_small_group): radix steps cost more
// than they save there.
constexpr std::size_t small_group = 48;

// From this many records on, a sort with a helper (sort_sharing) shares
// its groups; below, they take about as long to sort as to hand over.
constexpr std::size_t shared_from = 32768;

// The units of the character that starts at name[i], put in `units` (one,
// or two for a surrogate pair), each upper-cased; returns how many bytes the
// character takes. A byte that starts no valid UTF-8 sequence (a stray
// continuation byte, an overlong form, a surrogate, beyond U+10FFFF, cut
// short) is one unit, U+DC00 + byte.
std::size_t units_of(const unsigned char* name, std::size_t length, std::size_t i,
                     unsigned units[2], int* count) {
  const unsigned lead = name[i];
  std::size_t need = 0;
  unsigned code = 0;
  unsigned least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    need = 1, code = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    need = 2, code = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    need = 3, code = lead & 0x07, least = 0x10000;
  }
  bool valid = need != 0 && i + need < length;
  for (std::size_t k = 1; valid && k <= need; ++k) {
    valid = (name[i + k] & 0xC0) == 0x80;
    code = code << 6 | (name[i + k] & 0x3Fu);
  }
  if (!valid || code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    units[0] = 0xDC00 + lead;
    *count = 1;
    return 1;
  }
  if (code < 0x10000) {
    units[0] = upper_case(code);
    *count = 1;
  } else {
    units[0] = 0xD800 | (code - 0x10000) >> 10;
    units[1] = 0xDC00 | (code & 0x3FF);
    *count = 2;
  }
  return need + 1;
}

// Writes the order bytes of `unit` to `out`; returns how many (1 to 3).
int bytes_of_unit(unsigned unit, unsigned char* out) {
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

// How many order bytes `unit` takes.
int size_of_unit(unsigned unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; }

// The character of two or three bytes of valid UTF-8 (U+0080 to U+FFFF,
// no surrogate) that starts at name[i], put in `code`; returns its size in
// bytes, or 0 when no such character starts there.
inline std::size_t plane_character_at(const unsigned char* name, std::size_t length,
                                      std::size_t i, unsigned* code) {
  const unsigned lead = name[i];
  if (lead >= 0xC2 && lead < 0xE0 && i + 1 < length && (name[i + 1] & 0xC0) == 0x80) {
    *code = (lead & 0x1F) << 6 | (name[i + 1] & 0x3Fu);
    return 2;
  }
  if (lead >= 0xE0 && lead < 0xF0 && i + 2 < length && (name[i + 1] & 0xC0) == 0x80 &&
      (name[i + 2] & 0xC0) == 0x80) {
    *code = (lead & 0x0F) << 12 | (name[i + 1] & 0x3Fu) << 6 | (name[i + 2] & 0x3Fu);
    if (*code >= 0x800 && (*code < 0xD800 || *code > 0xDFFF)) return 3;
  }
  return 0;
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
// its bytes there, each character upper-cased where it lies.
name_record aligned_name_record_of(const unsigned char* name, std::size_t length,
                                   std::uint32_t at, std::size_t depth) {
  // Two bytes before `depth`, for a character that `depth` falls inside,
  // and two after the twelve, for one that runs past them.
  unsigned char order[2 + 12 + 2] = {};
  std::size_t i = depth;
  if (i < length) {
    while ((name[i] & 0xC0) == 0x80) --i;
  }
  const std::size_t end = length < depth + 12 ? length : depth + 12;
  while (i < end) {
    unsigned char* out = order + (i + 2 - depth);
    const unsigned lead = name[i];
    if (lead < 0x80) {
      out[0] = fold(static_cast<unsigned char>(lead));
      ++i;
    } else if (lead < 0xE0) {
      const unsigned unit = upper_case((lead & 0x1F) << 6 | (name[i + 1] & 0x3Fu));
      out[0] = static_cast<unsigned char>(0xC0 | unit >> 6);
      out[1] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
      i += 2;
    } else {
      const unsigned unit = upper_case((lead & 0x0F) << 12 | (name[i + 1] & 0x3Fu) << 6 |
                                       (name[i + 2] & 0x3Fu));
      out[0] = static_cast<unsigned char>(0xE0 | unit >> 12);
      out[1] = static_cast<unsigned char>(0x80 | (unit >> 6 & 0x3F));
      out[2] = static_cast<unsigned char>(0x80 | (unit & 0x3F));
      i += 3;
    }
  }
  return {big_endian_64(order + 2), at, static_cast<std::uint32_t>(big_endian_64(order + 6))};
}

// A name's order bytes, one at a time, from a given position among them on.
class order_reader {
 public:
  order_reader(const unsigned char* name, std::size_t length, name_kind kind, std::size_t from)
      : name_(name), length_(length) {
    if (kind == name_kind::aligned) {
      // The order bytes from `from` on start at byte `from`: inside a
      // character, that character's are written from there on.
      at_ = from;
      if (from < length_ && (name_[from] & 0xC0) == 0x80) {
        while ((name_[at_] & 0xC0) == 0x80) --at_;
        const std::size_t lead = at_;
        unsigned units[2];
        int count = 0;
        at_ += character_at(units, &count);
        pend(units, count, static_cast<int>(from - lead));
      }
      return;
    }
    // Whole characters before `from` are passed over, counted but not
    // written; one that `from` falls inside is written, from there on.
    std::size_t position = 0;
    while (position < from && at_ < length_) {
      if (name_[at_] < 0x80) {
        ++at_;
        ++position;
        continue;
      }
      unsigned units[2];
      int count = 0;
      at_ += character_at(units, &count);
      int size = 0;
      for (int u = 0; u < count; ++u) size += size_of_unit(units[u]);
      if (position + size > from) pend(units, count, static_cast<int>(from - position));
      position += size;
    }
  }

  // The next order byte; 0 past the last.
  unsigned next() {
    if (pending_at_ < pending_count_) return pending_[pending_at_++];
    if (at_ >= length_) return 0;
    if (name_[at_] < 0x80) return fold(name_[at_++]);
    unsigned units[2];
    int count = 0;
    at_ += character_at(units, &count);
    pend(units, count, 1);
    return pending_[0];
  }

 private:
  // Keeps the order bytes of `units` for the next calls, from the one at
  // `first_unread` on.
  void pend(const unsigned units[2], int count, int first_unread) {
    pending_count_ = 0;
    for (int u = 0; u < count; ++u)
      pending_count_ += bytes_of_unit(units[u], pending_ + pending_count_);
    pending_at_ = first_unread;
  }

  // units_of for the character at name_[at_], a byte from 0x80 on: the
  // usual characters, of two or three bytes, the quick way.
  std::size_t character_at(unsigned units[2], int* count) const {
    unsigned code = 0;
    const std::size_t size = plane_character_at(name_, length_, at_, &code);
    if (size == 0) return units_of(name_, length_, at_, units, count);
    units[0] = upper_case(code);
    *count = 1;
    return size;
  }

  const unsigned char* name_;
  std::size_t length_;
  std::size_t at_ = 0;  // the next byte of the name to read
  unsigned char pending_[6] = {};
  int pending_count_ = 0;
  int pending_at_ = 0;
};

// name_comes_before for names known to agree in their order bytes before
// `from`.
bool comes_before_from(const block_name& a, const block_name& b, std::size_t from) {
  if (a.kind == name_kind::ascii && b.kind == name_kind::ascii) {
    for (std::size_t i = from; i < a.length && i < b.length; ++i) {
      if (fold(a.bytes[i]) != fold(b.bytes[i])) return fold(a.bytes[i]) < fold(b.bytes[i]);
    }
    if (a.length != b.length) return a.length < b.length;
    return std::memcmp(a.bytes, b.bytes, a.length) < 0;  // equal when folded
  }
  order_reader x(a.bytes, a.length, a.kind, from), y(b.bytes, b.length, b.kind, from);
  for (;;) {
    const unsigned p = x.next(), q = y.next();
    if (p != q) return p < q;
    if (p == 0) break;
  }
  // Equal in their order bytes: plain bytes decide.
  return std::lexicographical_compare(a.bytes, a.bytes + a.length, b.bytes, b.bytes + b.length);
}

// Whether a comes before b, both known to agree in their order bytes before
// `depth`: their keys first, then the bytes past them.
bool before_from(const unsigned char* block, const name_record& a, const name_record& b,
                 std::size_t depth) {
  if (a.key != b.key) return a.key < b.key;
  if (a.more != b.more) return a.more < b.more;
  return comes_before_from(name_at(block, a.at), name_at(block, b.at), depth + 12);
}


// Where a sort tells how many of the first records are in their places. A
// group is sorted whole before the next one is begun, and the groups are
// taken in their order, so each group sorted adds to those in place.
struct placing {
  const name_record* first;          // the first record of the sort
  std::atomic<std::size_t>* placed;  // null when nobody asks

  // Every record before `end` is in its place.
  void up_to(const name_record* end) const {
    if (placed != nullptr)
      placed->store(static_cast<std::size_t>(end - first), std::memory_order_release);
  }
};

// Puts each record in its bucket (`home_of`, from `low` to `high`), in
// place: bucket b is to hold sizes[b] records from begin[b] on, and
// next[b] starts as begin[b].
//
// A round goes through the records not yet in place in each bucket in turn
// and swaps each into the next place of its own bucket; the record swapped
// back, which may belong elsewhere, waits for the next round. The swaps of
// a round do not wait on one another, so the processor fetches many records
// at once; sending one record home and then the one it displaced would wait
// for each fetch in turn.
template <typename Home>
void distribute(name_record* records, const std::uint32_t* sizes, const std::uint32_t* begin,
                std::uint32_t* next, unsigned low, unsigned high, Home home_of) {
  for (bool unplaced = true; unplaced;) {
    unplaced = false;
    for (unsigned b = low; b <= high; ++b) {
      const std::uint32_t end = begin[b] + sizes[b];
      for (std::uint32_t i = next[b]; i < end; ++i) {
        const unsigned home = home_of(records[i]);
        std::swap(records[i], records[next[home]++]);
      }
      unplaced |= next[b] != end;
    }
  }
}

void sort_by_comparison(name_record* records, std::size_t count, const unsigned char* block,
                        std::size_t depth) {
  std::sort(records, records + count, [block, depth](const name_record& a, const name_record& b) {
    return before_from(block, a, b, depth);
  });
}

void sort_group(name_record* records, std::size_t count, const unsigned char* block,
                std::size_t depth, int shift, std::uint64_t varying, const placing& progress,
                const std::uint32_t* counted = nullptr, sort_sharing* sharing = nullptr);

// Sorts the bucket of `count` records whose key has `byte` at `shift`, as
// sort_group's step leaves it.
void sort_bucket(name_record* group, std::size_t count, unsigned byte, const unsigned char* block,
                 std::size_t depth, int shift, std::uint64_t varying, const placing& progress);

// In a sort_sharing, the shift of groups that are each sorted whole.
constexpr int whole_groups = 64;

// Sorts group `group` of those `sharing` offers.
void sort_shared(const sort_sharing* sharing, unsigned group, const placing& progress);

// Offers the `groups` of `count` records whose beginnings `sharing` holds
// (each to be sorted from `depth` as a bucket of the step at `shift`, or
// whole) to its helper, and sorts those that the helper leaves, from the
// front.
void offer_and_sort(sort_sharing* sharing, name_record* records, std::size_t count,
                    unsigned groups, const unsigned char* block, std::size_t depth, int shift,
                    std::uint64_t varying, const placing& progress);

// Offers the buckets of sort_group's first step to `sharing`'s helper and
// sorts those that the helper leaves, from the front.
void share_buckets(name_record* records, std::size_t count, const unsigned char* block,
                   std::size_t depth, int shift, std::uint64_t varying, const placing& progress,
                   const std::uint32_t* sizes, const std::uint32_t* begin, unsigned low,
                   unsigned high, sort_sharing* sharing);

// Sorts a small group, whose records hold their names' order bytes from
// `depth` on, by those twelve bytes alone: no name is read for it. Records
// that tie in all twelve are keyed again twelve bytes on and sorted so,
// each name read once, rather than compared by their names, which would
// read both names of every comparison; names that ended among the twelve
// are equal when folded, and their plain bytes decide.
void sort_small_group(name_record* records, std::size_t count, const unsigned char* block,
                      std::size_t depth, const placing& progress) {
  std::sort(records, records + count, [](const name_record& a, const name_record& b) {
    return a.key != b.key ? a.key < b.key : a.more < b.more;
  });
  // The names of records that tie, fetched all at once before any is read.
  for (std::size_t i = 1; i < count; ++i) {
    if (records[i].key == records[i - 1].key && records[i].more == records[i - 1].more) {
      for (const name_record* tied : {&records[i - 1], &records[i]}) {
        __builtin_prefetch(block + tied->at);
        __builtin_prefetch(block + tied->at + 1 + depth + 12);
      }
    }
  }
  for (std::size_t i = 0, j; i < count; i = j) {
    j = i + 1;
    while (j < count && records[j].key == records[i].key && records[j].more == records[i].more)
      ++j;
    if (j - i < 2) continue;
    name_record* tied = records + i;
    if ((records[i].more & 0xFF) == 0) {  // ended: order bytes are never 0 within a name
      sort_by_comparison(tied, j - i, block, depth);
    } else {
      const std::uint64_t varying = key_records(tied, j - i, block, depth + 12);
      sort_group(tied, j - i, block, depth + 12, 56, varying, progress);
    }
  }
  progress.up_to(records + count);
}

// Sorts a group whose names agree, folded, before `depth` and whose keys
// hold their order bytes from `depth` on; `shift` picks the key's byte to
// sort by. `varying` has bits set at least where the group's keys differ
// (all of them when that is not known): a byte of the key that is the same
// in every record is passed over without counting. `counted`, when given,
// holds how many of the keys begin with each byte. `sharing`, when given,
// is offered the buckets of the group's first step (share_buckets).
void sort_group(name_record* records, std::size_t count, const unsigned char* block,
                std::size_t depth, int shift, std::uint64_t varying, const placing& progress,
                const std::uint32_t* counted, sort_sharing* sharing) {
  if (count < small_group) {
    sort_small_group(records, count, block, depth, progress);
    return;
  }
  std::uint32_t sizes[256];
  for (;;) {
    if (shift > 0 && (varying >> shift & 0xFF) == 0 && (records[0].key >> shift & 0xFF) != 0) {
      shift -= 8;
      continue;
    }
    if (counted != nullptr && shift == 56) {  // the first bytes, counted as they were keyed
      std::memcpy(sizes, counted, sizeof sizes);
    } else {
      std::memset(sizes, 0, sizeof sizes);
      for (std::size_t i = 0; i < count; ++i) ++sizes[records[i].key >> shift & 0xFF];
    }
    counted = nullptr;  // of these keys only
    const unsigned first = records[0].key >> shift & 0xFF;
    if (sizes[first] != count) break;  // the byte tells the names apart
    if (first == 0) {  // every name has ended: equal when folded
      sort_by_comparison(records, count, block, depth);
      progress.up_to(records + count);
      return;
    }
    // The key is spent: the next eight bytes. (Keying the group again here,
    // whole, lets its names be fetched many at a time.)
    if (shift == 0) {
      depth += 8;
      varying = key_records(records, count, block, depth);
      shift = 56;
    } else {
      shift -= 8;
    }
  }

  // Each record to its byte's bucket, in place. Only the bytes from the
  // lowest to the highest present are visited; in a small group they are
  // found faster among the records than among the 256 sizes.
  unsigned low = 255;
  unsigned high = 0;
  if (count < 128) {
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned byte = records[i].key >> shift & 0xFF;
      low = byte < low ? byte : low;
      high = byte > high ? byte : high;
    }
  } else {
    low = 0;
    while (sizes[low] == 0) ++low;
    high = 255;
    while (sizes[high] == 0) --high;
  }
  std::uint32_t begin[256];
  std::uint32_t next[256];
  std::uint32_t at = 0;
  for (unsigned b = low; b <= high; ++b) {
    begin[b] = next[b] = at;
    at += sizes[b];
  }
  distribute(records, sizes, begin, next, low, high,
             [shift](const name_record& record) { return record.key >> shift & 0xFF; });

  if (sharing != nullptr) {
    share_buckets(records, count, block, depth, shift, varying, progress, sizes, begin, low,
                  high, sharing);
    return;
  }
  // Then each bucket on its own.
  for (unsigned b = low; b <= high; ++b)
    sort_bucket(records + begin[b], sizes[b], b, block, depth, shift, varying, progress);
  progress.up_to(records + count);
}

void sort_bucket(name_record* group, std::size_t count, unsigned byte, const unsigned char* block,
                 std::size_t depth, int shift, std::uint64_t varying, const placing& progress) {
  if (count < 2) return;
  if (byte == 0) {  // names that have ended, all equal when folded
    sort_by_comparison(group, count, block, depth);
    progress.up_to(group + count);
  } else if (shift == 0) {
    const std::uint64_t varying_there = key_records(group, count, block, depth + 8);
    sort_group(group, count, block, depth + 8, 56, varying_there, progress);
  } else {
    sort_group(group, count, block, depth, shift - 8, varying, progress);
  }
}

void share_buckets(name_record* records, std::size_t count, const unsigned char* block,
                   std::size_t depth, int shift, std::uint64_t varying, const placing& progress,
                   const std::uint32_t* sizes, const std::uint32_t* begin, unsigned low,
                   unsigned high, sort_sharing* sharing) {
  unsigned groups = 0;
  for (unsigned b = low; b <= high; ++b) {
    if (sizes[b] == 0) continue;
    sharing->bytes[groups] = static_cast<unsigned char>(b);
    sharing->begins[groups++] = begin[b];
  }
  offer_and_sort(sharing, records, count, groups, block, depth, shift, varying, progress);
}

void sort_shared(const sort_sharing* sharing, unsigned group, const placing& progress) {
  const std::uint32_t from = sharing->begins[group];
  const std::size_t count = sharing->begins[group + 1] - from;
  if (sharing->shift == whole_groups) {
    sort_group(sharing->records + from, count, sharing->block, sharing->depth, 56,
               sharing->varying, progress);
  } else {
    sort_bucket(sharing->records + from, count, sharing->bytes[group], sharing->block,
                sharing->depth, sharing->shift, sharing->varying, progress);
  }
}

void offer_and_sort(sort_sharing* sharing, name_record* records, std::size_t count,
                    unsigned groups, const unsigned char* block, std::size_t depth, int shift,
                    std::uint64_t varying, const placing& progress) {
  sharing->records = records;
  sharing->block = block;
  sharing->depth = depth;
  sharing->shift = shift;
  sharing->varying = varying;
  sharing->groups = groups;
  sharing->begins[groups] = static_cast<std::uint32_t>(count);
  sharing->ends.store(groups, std::memory_order_relaxed);
  sharing->offered.store(true, std::memory_order_release);
  // The groups from the front, while the helper has not taken them.
  std::uint32_t ends = sharing->ends.load(std::memory_order_acquire);
  for (;;) {
    const std::uint32_t front = ends >> 16;
    if (front >= (ends & 0xFFFF)) break;
    if (!sharing->ends.compare_exchange_weak(ends, ends + (1u << 16), std::memory_order_acq_rel))
      continue;
    sort_shared(sharing, front, progress);
    ends = sharing->ends.load(std::memory_order_acquire);
  }
  progress.up_to(sharing->records + sharing->begins[ends >> 16]);
}

// Whether the first radix step of records with `summary` would part them
// into groups enough, and even enough, to share: else the records are first
// parted by ranges of their keys (share_ranges).
bool radix_step_shares(const key_summary& summary, std::size_t count) {
  if ((summary.varying >> 56) == 0) return true;  // a later byte's step: not known here
  unsigned groups = 0;
  std::uint32_t largest = 0;
  for (std::uint32_t size : summary.first_bytes) {
    groups += size != 0;
    largest = size > largest ? size : largest;
  }
  return groups >= 4 && largest <= count / 3;
}

// Parts the records, keyed from `depth`, into up to eight ranges of keys
// of about as many records each (a sample's keys mark them), and shares
// the ranges as groups, each sorted whole. False when the sample's keys
// are all one: the records are then as they were.
bool share_ranges(name_record* records, std::size_t count, const unsigned char* block,
                  std::size_t depth, std::uint64_t varying, const placing& progress,
                  sort_sharing* sharing) {
  constexpr unsigned ranges = 8;
  constexpr unsigned sample = 16 * ranges - 1;
  std::uint64_t keys[sample];
  for (std::size_t i = 0; i < sample; ++i)
    keys[i] = records[(2 * i + 1) * count / static_cast<std::size_t>(2 * sample)].key;
  std::sort(keys, keys + sample);
  // A record's range is how many of these its key reaches.
  std::uint64_t bounds[ranges - 1] = {};
  unsigned bound_count = 0;
  for (unsigned r = 1; r < ranges; ++r) {
    const std::uint64_t bound = keys[r * (sample + 1) / ranges];
    if (bound > (bound_count == 0 ? keys[0] : bounds[bound_count - 1])) bounds[bound_count++] = bound;
  }
  if (bound_count == 0) return false;
  const auto range_of = [&bounds, bound_count](const name_record& record) {
    unsigned range = 0;
    for (unsigned b = 0; b < bound_count; ++b) range += record.key >= bounds[b];
    return range;
  };
  std::uint32_t sizes[ranges] = {};
  for (std::size_t i = 0; i < count; ++i) ++sizes[range_of(records[i])];
  std::uint32_t begin[ranges];
  std::uint32_t next[ranges];
  std::uint32_t at = 0;
  for (unsigned r = 0; r <= bound_count; ++r) {
    begin[r] = next[r] = at;
    sharing->begins[r] = at;
    at += sizes[r];
  }
  distribute(records, sizes, begin, next, 0, bound_count, range_of);
  offer_and_sort(sharing, records, count, bound_count + 1, block, depth, whole_groups, varying,
                 progress);
  return true;
}

}  // namespace

name_kind kind_of(const unsigned char* name, std::size_t length) {
  if (is_ascii(reinterpret_cast<const char*>(name), length)) return name_kind::ascii;
  for (std::size_t i = 0; i < length;) {
    const unsigned lead = name[i];
    if (lead < 0x80) {
      ++i;
      continue;
    }
    // Most characters take the quick way: valid UTF-8 of two or three bytes
    // whose lead byte says their upper case is as long and, for three, that
    // they are no overlong form (E0) and no surrogate (ED).
    const bool wide_case = upper_case_may_change_width(lead);
    if (lead >= 0xC2 && lead < 0xE0 && !wide_case && i + 1 < length &&
        (name[i + 1] & 0xC0) == 0x80) {
      i += 2;
      continue;
    }
    if (lead > 0xE0 && lead < 0xF0 && lead != 0xED && !wide_case && i + 2 < length &&
        (name[i + 1] & 0xC0) == 0x80 && (name[i + 2] & 0xC0) == 0x80) {
      i += 3;
      continue;
    }
    // The rest are decoded. A byte that is no part of valid UTF-8 becomes
    // three order bytes, a character beyond U+FFFF six, and a few
    // characters' upper case takes another number of bytes than they do.
    unsigned code = 0;
    const std::size_t size = plane_character_at(name, length, i, &code);
    if (size == 0 || size_of_unit(upper_case(code)) != static_cast<int>(size))
      return name_kind::other;
    i += size;
  }
  return name_kind::aligned;
}

bool name_comes_before(const unsigned char* a, std::size_t a_length, const unsigned char* b,
                       std::size_t b_length) {
  const auto named = [](const unsigned char* bytes, std::size_t length) {
    return block_name{bytes, length, 0, kind_of(bytes, length)};
  };
  return comes_before_from(named(a, a_length), named(b, b_length), 0);
}

std::uint64_t name_key(const unsigned char* name, std::size_t length, name_kind kind,
                       std::size_t depth) {
  return name_record_of(name, length, kind, 0, depth).key;
}

name_record other_name_record_of(const unsigned char* name, std::size_t length, name_kind kind,
                                 std::uint32_t at, std::size_t depth) {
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

void summarize_keys(const name_record* records, std::size_t count, key_summary* summary) {
  summary->varying = 0;
  std::memset(summary->first_bytes, 0, sizeof summary->first_bytes);
  for (std::size_t i = 0; i < count; ++i) summarize_key(summary, records[i].key, records[0].key);
}

void sort_names(name_record* records, std::size_t count, const unsigned char* block,
                std::size_t depth, std::atomic<std::size_t>* placed, const key_summary* summary,
                sort_sharing* sharing) {
  const placing progress{records, placed};
  if (count < 2) {
    progress.up_to(records + count);
    return;
  }
  key_summary own;
  if (summary == nullptr) {
    summarize_keys(records, count, &own);
    summary = &own;
  }
  if (sharing != nullptr && count >= shared_from && !radix_step_shares(*summary, count) &&
      share_ranges(records, count, block, depth, summary->varying, progress, sharing))
    return;
  sort_group(records, count, block, depth, 56, summary->varying, progress, summary->first_bytes,
             count >= shared_from ? sharing : nullptr);
}

bool help_sort(sort_sharing* sharing) {
  if (!sharing->offered.load(std::memory_order_acquire)) return false;
  std::uint32_t ends = sharing->ends.load(std::memory_order_acquire);
  std::uint32_t back;
  do {
    const std::uint32_t front = ends >> 16;
    back = ends & 0xFFFF;
    if (back <= front + 1) return false;  // the sort's own group is the last
    const std::uint32_t size = sharing->begins[back] - sharing->begins[back - 1];
    if (size > sharing->begins[back - 1] - sharing->begins[front]) return false;
  } while (!sharing->ends.compare_exchange_weak(ends, ends - 1, std::memory_order_acq_rel));
  sort_shared(sharing, back - 1, placing{sharing->records, nullptr});
  sharing->helped_from = sharing->begins[back - 1];
  return true;
}
