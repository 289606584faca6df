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
  key_variation varying;           // where the keys differ
  std::uint32_t first_bytes[256];  // how many keys begin with each byte
};

/// Adds `record`'s key to `summary`; `first` is the first record.
inline void summarize_key(key_summary* summary, const name_record& record,
                          const name_record& first) {
  summary->varying |= record.key ^ first.key;
  ++summary->first_bytes[record.key >> 56];
}

/// Makes `summary` that of the keys of `records[0, count)`.
void summarize_keys(const name_record* records, std::size_t count, key_summary* summary);

/// Sorts `records`, names of `block`, into their order: a radix sort over
/// the order bytes, a byte a step, with no memory beyond the records and a
/// stack of bounded depth, whatever the names share. Each record must be
/// name_record_of its name from one depth, before which the names agree in
/// their order bytes; there must be at most most_records of them, and
/// `summary` must be that of their keys.
void sort_names(name_record* records, std::size_t count, const unsigned char* block,
                const key_summary& summary);

#endif  // PICINDEX_PLATFORM_NAME_SORT_H_
