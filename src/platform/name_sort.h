// Sorting the records of names (name_order.h) into their order: an
// in-place radix sort over their keys.
#ifndef PICINDEX_PLATFORM_NAME_SORT_H_
#define PICINDEX_PLATFORM_NAME_SORT_H_

#include <cstddef>
#include <cstdint>

#include "platform/name_order.h"

/// The most records that sort_names sorts at once.
constexpr std::size_t most_records = UINT32_MAX;

/// What the maker of a sort's records learns of their keys as it makes
/// them, so that the sort need not read all the records for it first.
struct key_summary {
  std::uint64_t varying = 0;       // the bits where the keys differ
  std::uint32_t first_bytes[256];  // how many keys begin with each byte
};

/// Adds `key` to `summary`; `first_key` is the first record's.
inline void summarize_key(key_summary* summary, std::uint64_t key, std::uint64_t first_key) {
  summary->varying |= key ^ first_key;
  ++summary->first_bytes[key >> 56];
}

/// Makes `summary` that of the keys of `records[0, count)`.
void summarize_keys(const name_record* records, std::size_t count, key_summary* summary);

/// Sorts `records`, names of `block`, into their order: a radix sort over
/// the order bytes, a byte a step, with no memory beyond the records and
/// a stack of bounded depth, whatever the names share. The names must agree
/// in their order bytes before `depth`, and each record must be
/// name_record_of its name from `depth`. `summary`, when given, must be that
/// of the records' keys.
void sort_names(name_record* records, std::size_t count, const unsigned char* block,
                std::size_t depth, const key_summary* summary = nullptr);

#endif  // PICINDEX_PLATFORM_NAME_SORT_H_
