// An in-place MSD radix sort (American flag sort) of names by their order
// bytes. A group of names that tie before some depth passes over the run
// that all of them share from there, however long, and keys each record
// with the eight bytes after it; the records are then parted a byte at a
// time by those keys alone, reading no name, and a part whose eight bytes
// tie is keyed again further on. Names the same in all their order bytes
// are sorted the same way by their own bytes.
//
// Each step sorts every part but the largest by a call of its own and goes
// on with the largest. Those calls are on at most half the group, so they
// nest no deeper than the bits of the count, however long the names tie.
#include "platform/name_sort.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/name_block.h"
#include "platform/name_pattern.h"

namespace {

// Below this many records a group is sorted by comparing its keys: radix
// steps cost more than they save there.
constexpr std::size_t small_group = 48;

// Eight of the `length` bytes at `bytes` from `depth` on, as a number, the
// first the highest; zeros past their end. The bytes lie in a block, which
// has bytes to spare after its last name: eight are read at once.
inline std::uint64_t eight_bytes_at(const unsigned char* bytes, std::size_t length,
                                    std::size_t depth) {
  static_assert(names_slack >= 8, "eight bytes are read from within a name");
  if (depth >= length) return 0;
  std::uint64_t eight;
  std::memcpy(&eight, bytes + depth, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  eight = __builtin_bswap64(eight);
#endif
  if (length - depth < 8) eight &= ~std::uint64_t{0} << 8 * (8 - (length - depth));
  return eight;
}

// Eight bytes of `name` from `depth` on: its order bytes, or its own bytes
// when `own`. A name's order bytes in the block are the first of its
// owner's, if it takes some, then those it holds: made already, or its own
// bytes, whose ASCII letters are upper-cased here (made order bytes hold no
// lower-case letter).
inline std::uint64_t key_at(const block_name& name, std::size_t depth, bool own) {
  if (own) return eight_bytes_at(name.bytes, name.length, depth);
  if (depth >= name.head_length)
    return fold_eight(eight_bytes_at(name.order, name.order_length, depth - name.head_length));
  std::uint64_t key = eight_bytes_at(name.head, name.head_length, depth);
  if (depth + 8 > name.head_length)  // and the first it holds
    key |= eight_bytes_at(name.order, name.order_length, 0) >> 8 * (name.head_length - depth);
  return fold_eight(key);
}

// Records still to sort. Their names tie in their bytes before `depth`
// (order bytes, or their own when `own`), their keys hold the eight bytes
// from there on, and those keys tie above `shift` too; a `shift` below 0
// means that the records are yet to be keyed from `depth` on. `varying`
// has bits set at least where the keys differ.
struct group {
  name_record* records;
  std::size_t count;
  std::size_t depth;
  int shift;
  bool own;
  std::uint64_t varying;
};

inline unsigned byte_at(const name_record& record, int shift) {
  return record.key >> shift & 0xFF;
}

// The names of a group lie all over the block: each is fetched this many
// records before it is read, to cover a fetch from memory.
constexpr std::size_t ahead = 16;

inline void fetch_ahead(const group& g, std::size_t i, const unsigned char* block) {
  if (i + ahead >= g.count) return;
  const unsigned char* later = block + g.records[i + ahead].at;
  __builtin_prefetch(later);
  __builtin_prefetch(later + 63);
}

// Where a name's first order bytes lie, and how many lie there: its
// owner's that it takes, or those it holds.
inline const unsigned char* first_bytes(const block_name& name) {
  return name.head_length != 0 ? name.head : name.order;
}
inline std::size_t first_length(const block_name& name) {
  return name.head_length != 0 ? name.head_length : name.order_length;
}

// How many bytes from g.depth on all the names of `g` share: each is held
// against the first, eight bytes at a time, up to what those before it
// share. Most groups are told after a few names that they share none.
std::size_t shared_run(const group& g, const unsigned char* block) {
  const block_name first = name_at(block, g.records[0].at);
  const std::size_t length = g.own ? first.length : first.head_length + first.order_length;
  std::size_t run = length > g.depth ? length - g.depth : 0;
  for (std::size_t i = 1; i < g.count && run > 0; ++i) {
    fetch_ahead(g, i, block);
    const block_name name = name_at(block, g.records[i].at);
    // Most names that share a run share its very bytes where they hold them,
    // or take them from one owner (the same place): those at once.
    std::size_t same = 0;
    if (g.own || name.head_length + first.head_length == 0) {
      const unsigned char* a = g.own ? first.bytes : first.order;
      const unsigned char* b = g.own ? name.bytes : name.order;
      const std::size_t left = g.own ? name.length : name.order_length;
      const std::size_t most = left > g.depth ? std::min(run, left - g.depth) : 0;
      same = std::memcmp(a + g.depth, b + g.depth, most) == 0 ? most : 0;
    } else if (first_bytes(name) == first_bytes(first)) {
      const std::size_t alike = std::min(first_length(name), first_length(first));
      same = alike > g.depth ? std::min(run, alike - g.depth) : 0;
    }
    for (; same < run; same += 8) {
      const std::uint64_t differ =
          key_at(first, g.depth + same, g.own) ^ key_at(name, g.depth + same, g.own);
      if (differ != 0) {
        same += static_cast<std::size_t>(__builtin_clzll(differ)) / 8;
        break;
      }
    }
    run = std::min(run, same);
  }
  return run;
}

// Passes over the run that the names of `g` share from its depth on, and
// keys each record with the eight bytes after it.
void key_group(group* g, const unsigned char* block) {
  g->depth += shared_run(*g, block);
  name_record* const records = g->records;
  std::uint64_t varying = 0;
  for (std::size_t i = 0; i < g->count; ++i) {
    fetch_ahead(*g, i, block);
    records[i].key = key_at(name_at(block, records[i].at), g->depth, g->own);
    varying |= records[i].key ^ records[0].key;
  }
  g->varying = varying;
  g->shift = 56;
}

// Makes `*g` its part of `count` records from `begin` on, whose keys have
// `byte` at its shift, ready for their next step. Names whose bytes have
// ended there are the same in all their order bytes: their own bytes
// decide, from their start. (Names the same in those too are one name,
// which a folder never holds twice.)
void into_part(group* g, std::size_t begin, std::size_t count, unsigned byte) {
  g->records += begin;
  g->count = count;
  if (byte == 0) {
    if (g->own) g->count = 0;
    g->own = true;
    g->depth = 0;
    g->shift = -8;
    return;
  }
  g->shift -= 8;
  if (g->shift < 0) g->depth += 8;
}

void sort_group(group g, const unsigned char* block);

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

// Parts the records of `*g` by their byte at its shift, in place, sorts
// each part but the largest, and makes `*g` that one.
void radix_step(group* g, const unsigned char* block) {
  name_record* const records = g->records;
  const int shift = g->shift;
  std::uint32_t sizes[256] = {};
  unsigned low = 255;
  unsigned high = 0;
  for (std::size_t i = 0; i < g->count; ++i) {
    const unsigned byte = byte_at(records[i], shift);
    ++sizes[byte];
    low = std::min(low, byte);
    high = std::max(high, byte);
  }
  std::uint32_t begin[256] = {};
  std::uint32_t next[256];
  std::uint32_t at = 0;
  unsigned largest = low;
  for (unsigned b = low; b <= high; ++b) {
    begin[b] = next[b] = at;
    at += sizes[b];
    largest = sizes[b] > sizes[largest] ? b : largest;
  }
  if (low != high) {
    // The loop above set every bucket from low to high.
    // cppcheck-suppress uninitvar
    distribute(records, sizes, begin, next, low, high,
               [shift](const name_record& record) { return byte_at(record, shift); });
  }
  for (unsigned b = low; b <= high; ++b) {
    if (b == largest || sizes[b] < 2) continue;
    group part = *g;
    into_part(&part, begin[b], sizes[b], b);
    sort_group(part, block);
  }
  into_part(g, begin[largest], sizes[largest], largest);
}

// Sorts the records of a small group `*g` by their keys, compared whole;
// of each run of keys that tie, sorts all but the largest, and makes `*g`
// that one.
void small_step(group* g, const unsigned char* block) {
  name_record* const records = g->records;
  const std::size_t count = g->count;
  std::sort(records, records + count,
            [](const name_record& a, const name_record& b) { return a.key < b.key; });
  group largest = *g;
  largest.count = 0;
  for (std::size_t i = 0, j; i < count; i = j) {
    for (j = i + 1; j < count && records[j].key == records[i].key;) ++j;
    if (j - i < 2) continue;
    group run = *g;
    run.shift = 0;  // the whole key ties
    into_part(&run, i, j - i, records[i].key & 0xFF);
    if (run.count > largest.count) std::swap(run, largest);
    sort_group(run, block);
  }
  *g = largest;
}

// Sorts the records of `g`, step by step.
void sort_group(group g, const unsigned char* block) {
  while (g.count >= 2) {
    if (g.shift < 0) key_group(&g, block);
    if ((g.varying >> g.shift & 0xFF) == 0) {  // the same byte in every key
      into_part(&g, 0, g.count, byte_at(g.records[0], g.shift));
    } else if (g.count < small_group) {
      small_step(&g, block);
    } else {
      radix_step(&g, block);
    }
  }
}

}  // namespace

void sort_names(name_record* records, std::size_t count, const unsigned char* block) {
  sort_group({records, count, 0, -8, false, 0}, block);
}
