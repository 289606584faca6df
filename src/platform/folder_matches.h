// Picking the names of a folder that match a pattern.
#ifndef PICINDEX_PLATFORM_FOLDER_MATCHES_H_
#define PICINDEX_PLATFORM_FOLDER_MATCHES_H_

#include <cstddef>

#include "platform/folder_names.h"
#include "platform/name_sort.h"

/// The matches of a pattern among a folder's names, in the folder's order.
struct folder_matches {
  name_record* records = nullptr;  // from malloc
  std::size_t count = 0;
};

/// Puts a record of each name of `folder` that matches `name_pattern` (see
/// name_matches) into `*matches`. False when there is no memory for them,
/// or there are more than most_records; the records are the caller's to
/// free either way.
bool find_matches(const folder_names& folder, const char* name_pattern,
                  folder_matches* matches);

#endif  // PICINDEX_PLATFORM_FOLDER_MATCHES_H_
