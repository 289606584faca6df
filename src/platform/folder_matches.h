// The names of a folder that match a pattern, ready to be sorted.
#ifndef PICINDEX_PLATFORM_FOLDER_MATCHES_H_
#define PICINDEX_PLATFORM_FOLDER_MATCHES_H_

#include <cstddef>

#include "platform/folder_names.h"
#include "platform/name_order.h"

/// Puts the names of `folder` that match `name_pattern` (see name_matches)
/// into `*matches` (a block from malloc, the caller's to free, with `*count`
/// records), in the folder's order, each keyed for sort_names from `*depth`
/// on: where the matches' order bytes first differ (past the "IMG_0" of a
/// camera's names), so that the keys' first bytes sort most of them; and
/// `*summary` that of their keys. False when there is no memory; what was
/// gathered is then in `*matches` all the same, to be freed.
bool find_matches(const folder_names& folder, const char* name_pattern, name_record** matches,
                  std::size_t* count, std::size_t* depth, key_summary* summary);

#endif  // PICINDEX_PLATFORM_FOLDER_MATCHES_H_
