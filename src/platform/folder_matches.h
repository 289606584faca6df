// The names of a folder that match a pattern, ready to be sorted.
#ifndef PICINDEX_PLATFORM_FOLDER_MATCHES_H_
#define PICINDEX_PLATFORM_FOLDER_MATCHES_H_

#include <cstddef>

#include "platform/folder_names.h"
#include "platform/name_order.h"
#include "platform/name_pattern.h"

/// A matching of a block's names that goes a stretch of names at a time, so
/// that it can follow the block as it is read.
struct match_progress {
  const char* pattern = nullptr;
  name_tail tail;
  name_record* records = nullptr;  // from grow_pages
  std::size_t found = 0;
  std::size_t capacity = 0;
  std::size_t shared = 0;    // how many leading order bytes the matches share
  std::size_t first_at = 0;  // where the first match's record lies in the block
  bool keyed = true;         // every record so far is keyed from `shared` on
  key_summary summary;       // of the keys made so far
};

/// Starts a matching of names against `name_pattern` (see name_matches).
void begin_matching(match_progress* progress, const char* name_pattern);

/// Matches the names whose records lie in [at, end) of `block` (which may
/// have moved since the last call; the names before `at` must be the ones
/// matched so far). False when there is no memory for the matches, or the
/// block is beyond what a record can point at.
bool match_names(match_progress* progress, const unsigned char* block, std::size_t at,
                 std::size_t end);

/// Ends the matching of the names of `block`: every match is then keyed for
/// sort_names from `progress->shared` on, where the matches' order bytes
/// first differ (past the "IMG_0" of a camera's names), so that the keys'
/// first bytes sort most of them; and `progress->summary` is that of their
/// keys. The records are the caller's, to free with free_pages.
void end_matching(match_progress* progress, const unsigned char* block);

/// Joins the matching `more`, of the names of `block` after those of
/// `into`, to `into`, and frees it: the records of both, keyed from the
/// depth that all share, with their summary. False when there is no memory
/// for them; `more` is freed all the same.
bool join_matches(match_progress* into, match_progress* more, const unsigned char* block);

/// Puts the names of `folder` that match `name_pattern` into `*matches`
/// (from grow_pages, the caller's to free, with `*count` records), in the
/// folder's order, keyed as end_matching says from `*depth` on, with their
/// keys' `*summary`. False when there is no memory; what was gathered is
/// then in `*matches` all the same, to be freed.
bool find_matches(const folder_names& folder, const char* name_pattern, name_record** matches,
                  std::size_t* count, std::size_t* depth, key_summary* summary);

#endif  // PICINDEX_PLATFORM_FOLDER_MATCHES_H_
