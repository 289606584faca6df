// Picking the names of a folder that match a pattern, keyed for the sort.
#ifndef PICINDEX_PLATFORM_FOLDER_MATCHES_H_
#define PICINDEX_PLATFORM_FOLDER_MATCHES_H_

#include <cstddef>

#include "platform/folder_names.h"
#include "platform/name_order.h"
#include "platform/name_sort.h"

/// The matches of a pattern among a folder's names, in the folder's order.
struct folder_matches {
  name_record* records = nullptr;  // from malloc
  std::size_t count = 0;
  std::size_t depth = 0;  // the matches agree in their order bytes before this
  key_summary summary;    // of the records' keys
};

/// Puts the names of `folder` that match `name_pattern` (see name_matches)
/// into `*matches`, each record keyed from the depth where the matches'
/// order bytes first differ (past the "IMG_0" of a camera's names), so that
/// the keys' first bytes sort most of them. False when there is no memory
/// for them, or there are more than most_records; the records are the
/// caller's to free either way.
bool find_matches(const folder_names& folder, const char* name_pattern,
                  folder_matches* matches);

#endif  // PICINDEX_PLATFORM_FOLDER_MATCHES_H_
