// An in-place radix sort (American flag sort) over the eight order bytes
// that each record holds, so that most steps read no name at all. A group
// whose eight bytes tie is keyed again with the eight after them, read on
// from where each record left off; when those tie too, the run that all its
// names share is passed over at once, however long. A small group is
// finished by comparing the keys, and those that tie in all eight bytes are
// keyed again.
//
// Each step parts a group into smaller ones, goes on with the largest
// itself and sorts each other one by a call of its own. Those are at most
// half the group, so the calls nest no deeper than the bits of the count,
// however long the names tie.
#include "platform/name_sort.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace {

// Below this many records a group is sorted by comparing the keys its
// records hold (small_step): radix steps cost more than they save there.
constexpr std::size_t small_group = 48;

// The order byte at `shift` of the key of `record`: from 56, the first,
// down to 0.
inline unsigned byte_at(const name_record& record, int shift) {
  return record.key >> shift & 0xFF;
}

// The shift of a record's first order byte.
constexpr int first_byte = 56;

// Records still to sort: their names agree in their order bytes before
// those their records hold (each record knows where it stands in its name);
// the byte at `shift` is the next to part them by. `varying` has bits set
// at least where the keys differ.
struct group {
  name_record* records;
  std::size_t count;
  int shift;
  key_variation varying;
};

// Keys the records of `g`, which tie in the eight order bytes they hold
// and go on past them, with the eight after the run that all their names
// share from there (however long, passed over at once). Ready to part them
// by the first byte.
void key_further(group* g, const unsigned char* block) {
  g->varying = key_past_shared_run(g->records, g->count, block);
  g->shift = first_byte;
}

void sort_group(group g, const unsigned char* block, const std::uint32_t* counted = nullptr);

// Makes `*g` the records of its bucket of `count` from `begin` on, whose key
// has `byte` at its shift, ready for their next step. False when nothing is
// left to sort in them: fewer than two, or names that have all ended, equal
// when folded (sorted here by their plain bytes).
bool into_bucket(group* g, std::uint32_t begin, std::size_t count, unsigned byte,
                 const unsigned char* block) {
  g->records += begin;
  g->count = count;
  if (count < 2) return false;
  if (byte == 0) {
    sort_by_bytes(g->records, count, block);
    return false;
  }
  if (g->shift == 0) {  // the eight bytes are spent: the next eight
    key_further(g, block);
  } else {
    g->shift -= 8;
  }
  return true;
}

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

// One radix step: parts the records of `*g` by the first byte of their keys
// that tells them apart (counted, when given, holds how many keys begin with
// each byte), sorts each bucket but the largest, and makes `*g` that one.
// False when nothing is left to sort.
bool radix_step(group* g, const unsigned char* block, const std::uint32_t* counted) {
  name_record* const records = g->records;
  const std::size_t count = g->count;
  std::uint32_t sizes[256];
  for (;;) {
    const int shift = g->shift;
    const unsigned varies = g->varying >> shift & 0xFF;
    if (varies == 0) {  // the same byte in every key
      counted = nullptr;
      if (!into_bucket(g, 0, count, byte_at(records[0], shift), block)) return false;
      continue;
    }
    if (counted != nullptr && shift == first_byte) {  // counted as the records were made
      std::memcpy(sizes, counted, sizeof sizes);
    } else {
      std::memset(sizes, 0, sizeof sizes);
      for (std::size_t i = 0; i < count; ++i) ++sizes[byte_at(records[i], shift)];
    }
    counted = nullptr;  // of these records only
    const unsigned first = byte_at(records[0], shift);
    if (sizes[first] != count) break;  // the byte tells the names apart
    if (!into_bucket(g, 0, count, first, block)) return false;
  }

  // Each record to its byte's bucket, in place. Only the bytes from the
  // lowest to the highest present are visited; in a small group they are
  // found faster among the records than among the 256 sizes.
  const int shift = g->shift;
  unsigned low = 255;
  unsigned high = 0;
  if (count < 128) {
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned byte = byte_at(records[i], shift);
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
  unsigned largest = low;
  for (unsigned b = low; b <= high; ++b) {
    begin[b] = next[b] = at;
    at += sizes[b];
    largest = sizes[b] > sizes[largest] ? b : largest;
  }
  // The group has records, so low <= high and the loop above set every
  // bucket that distribute visits.
  // cppcheck-suppress uninitvar
  distribute(records, sizes, begin, next, low, high,
             [shift](const name_record& record) { return byte_at(record, shift); });

  for (unsigned b = low; b <= high; ++b) {
    group bucket = *g;
    if (b != largest && into_bucket(&bucket, begin[b], sizes[b], b, block))
      sort_group(bucket, block);
  }
  return into_bucket(g, begin[largest], sizes[largest], largest, block);
}

// A step for a small group: sorts them by their keys alone, no name read.
// Records that tie in all eight bytes are keyed again eight bytes on, each
// name read once, rather than compared by their names, which would read both
// names of every comparison; names that ended among the eight are equal
// when folded, and their plain bytes decide. Of the runs that tie, all but
// the largest are sorted here, and `*g` becomes that one. False when
// nothing is left to sort.
bool small_step(group* g, const unsigned char* block) {
  name_record* const records = g->records;
  const std::size_t count = g->count;
  const auto tie = [](const name_record& a, const name_record& b) { return a.key == b.key; };
  std::sort(records, records + count,
            [](const name_record& a, const name_record& b) { return a.key < b.key; });
  // The names of records that tie, fetched all at once before any is read.
  for (std::size_t i = 1; i < count; ++i) {
    if (tie(records[i], records[i - 1])) {
      for (const name_record* tied : {&records[i - 1], &records[i]}) {
        __builtin_prefetch(block + tied->at);
        __builtin_prefetch(block + tied->at + 1 + (tied->resume >> 3));
      }
    }
  }
  group largest{records, 0, first_byte, {}};
  for (std::size_t i = 0, j; i < count; i = j) {
    for (j = i + 1; j < count && tie(records[j], records[i]);) ++j;
    if (j - i < 2) continue;
    if ((records[i].key & 0xFF) == 0) {  // ended: order bytes are never 0 within a name
      sort_by_bytes(records + i, j - i, block);
      continue;
    }
    group run{records + i, j - i, first_byte, {}};
    if (run.count > largest.count) std::swap(run, largest);
    if (run.count >= 2) {
      key_further(&run, block);
      sort_group(run, block);
    }
  }
  if (largest.count < 2) return false;
  key_further(&largest, block);
  *g = largest;
  return true;
}

// Sorts the records of `g`, step by step.
void sort_group(group g, const unsigned char* block, const std::uint32_t* counted) {
  for (bool more = true; more && g.count >= 2; counted = nullptr)
    more = g.count < small_group ? small_step(&g, block) : radix_step(&g, block, counted);
}

}  // namespace

void summarize_keys(const name_record* records, std::size_t count, key_summary* summary) {
  summary->varying = 0;
  std::memset(summary->first_bytes, 0, sizeof summary->first_bytes);
  for (std::size_t i = 0; i < count; ++i) summarize_key(summary, records[i], records[0]);
}

void sort_names(name_record* records, std::size_t count, const unsigned char* block,
                const key_summary& summary) {
  if (count < 2) return;
  sort_group({records, count, first_byte, summary.varying}, block, summary.first_bytes);
}
