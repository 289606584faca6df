// Which of the entries that the system's directory search finds are handed
// over: the system also matches an entry by its short 8.3 alias, so that
// "*.jpg" finds notes.jpgx (NOTES~1.JPG; the alias's extension is the first
// three characters of the name's); only the entry's own name counts.
#ifndef PICINDEX_PLATFORM_FOUND_NAME_H_
#define PICINDEX_PLATFORM_FOUND_NAME_H_

#include "platform/directory_search.h"
#include "platform/name_pattern.h"
#include "platform/utf8_from_utf16.h"

/// What becomes of an entry that the system found.
enum class found_name : unsigned char {
  taken,        // its own name matches: handed over
  passed_over,  // only its alias matches
  too_long,     // its name does not fit an entry: the search fails, as on POSIX
};

/// Fills `entry` with `long_name`, an entry's own name in UTF-16, as UTF-8,
/// and tells whether that name matches `pattern` (see name_matches).
template <typename Unit>
found_name take_found_name(const Unit* long_name, const char* pattern, search_entry* entry) {
  if (!utf8_from_utf16(long_name, entry->name, sizeof entry->name)) return found_name::too_long;
  return name_matches(pattern, entry->name) ? found_name::taken : found_name::passed_over;
}

#endif  // PICINDEX_PLATFORM_FOUND_NAME_H_
