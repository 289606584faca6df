// Searching the working directory for the entries whose names match a
// wildcard pattern, one entry at a time. One file per operating system
// implements it.
#ifndef PICINDEX_PLATFORM_DIRECTORY_SEARCH_H_
#define PICINDEX_PLATFORM_DIRECTORY_SEARCH_H_

#include <cstddef>

/// The longest name a search hands over, in bytes: the longest that Linux
/// passes on from any file system (FUSE's limit: ntfs-3g and exfat-fuse
/// hand over 255 UTF-16 units as up to 765 bytes of UTF-8). A Windows name,
/// at most 259 UTF-16 units, takes at most 777 bytes of UTF-8.
constexpr std::size_t longest_name = 1024;

/// What one search step hands over: the entry's own name, without any
/// directory part, in UTF-8 on Windows and as the bytes it is elsewhere,
/// NUL-terminated.
struct search_entry {
  char name[longest_name + 1];
};

/// One open search. Opaque; no_search means that no search could be started.
struct directory_search;
using search_handle = directory_search*;
constexpr search_handle no_search = nullptr;

/// Starts a search of the working directory for `pattern`, a name pattern
/// that stays as it is until search_close, without a folder part (`*`
/// stands for any run of bytes, every other byte for itself, ASCII letters
/// in either case: see name_matches), and fills `entry` with the first
/// match. Returns no_search when nothing matches or
/// the search cannot be made at all (see search_failed).
search_handle search_first(const char* pattern, search_entry* entry);

/// Fills `entry` with the next match. Returns false at the end of the matches,
/// and on any failure, which also ends the search (see search_failed).
bool search_next(search_handle search, search_entry* entry);

/// Releases a search that search_first started.
void search_close(search_handle search);

/// Whether the last search_first that returned no_search, or the last
/// search_next that returned false, stopped at a failure that may have left
/// matches out: any failure to open or read the folder (an I/O error, no
/// memory or file descriptor, a name longer than longest_name) but these
/// two, which are not failures: the folder cannot be opened for want of
/// permission, or is gone (a reading that fails once begun is a failure,
/// whatever its error). False when the matches ended or none matched.
bool search_failed();

/// Forgets what the searches so far have learnt of the working directory,
/// so that the next search reads it afresh; no search may be open. A run
/// starts with it, and its searches then take their matches from one
/// reading of the folder where the system allows (POSIX).
void search_forget_folders();

#endif  // PICINDEX_PLATFORM_DIRECTORY_SEARCH_H_
