// Which of the entries that the system's directory search finds are handed
// over: the system also matches an entry by its short 8.3 alias, so that
// "*.jpg" finds notes.jpgx (NOTES~1.JPG; the alias's extension is the first
// three characters of the name's); only the entry's own name counts.
#ifndef PICINDEX_PLATFORM_FOUND_NAME_H_
#define PICINDEX_PLATFORM_FOUND_NAME_H_

#include "platform/directory_search.h"
#include "platform/name_pattern.h"
#include "platform/utf8_from_utf16.h"

/// Fills `entry` with `long_name`, an entry's own name in UTF-16, as UTF-8 and
/// returns true when that name matches `name_pattern` (see name_matches);
/// returns false for a name that does not, and for one that does not fit.
template <typename Unit>
bool take_found_name(const Unit* long_name, const char* name_pattern, search_entry* entry) {
  return utf8_from_utf16(long_name, entry->name, sizeof entry->name) &&
         name_matches(name_pattern, entry->name);
}

#endif  // PICINDEX_PLATFORM_FOUND_NAME_H_
