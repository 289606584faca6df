// The directory search over Win32 FindFirstFileW, FindNextFileW and FindClose.
//
// Names are handed over in UTF-8, whatever the system's ANSI code page holds.
// The system matches letters without regard to case and also by a name's
// short 8.3 alias; only the entries whose own name matches the pattern, as
// on every system (see name_matches), are handed over. Entries come in the
// order the file system keeps them. A search that cannot start for any
// reason but these three fails: nothing matches, the folder is closed to this
// user, or it is gone. So does one that fails once begun with anything but
// the end of the matches, and one that meets a name too long to hand over:
// its page would miss pictures.
//
// Memory comes from malloc, not operator new: new links the C++ runtime's
// exception support into the program, and with GCC 14 that brings thread
// functions that Windows XP lacks (GetThreadId).
#include "platform/directory_search.h"

#include <windows.h>

#include <cstdlib>

#include "platform/found_name.h"

static_assert(sizeof(search_entry::name) >= 3 * (MAX_PATH - 1) + 1,
              "an entry holds any Windows name in UTF-8");

struct directory_search {
  HANDLE handle;
  const char* pattern;  // the caller's
};

namespace {

// Whether the last search to yield nothing stopped at a failure that may
// have left matches out.
bool lost_matches = false;

// Whether a search that could not start has nothing to show: no match, a
// folder closed to this user, or one that is gone.
bool has_no_pictures(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_NO_MORE_FILES ||
         error == ERROR_ACCESS_DENIED || error == ERROR_PATH_NOT_FOUND;
}

// The pattern, UTF-8, as the wide string the system takes; null when there
// is no memory or it is no UTF-8.
wchar_t* wide_pattern(const char* pattern) {
  const int units = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pattern, -1, nullptr, 0);
  if (units <= 0) return nullptr;
  auto* wide = static_cast<wchar_t*>(std::malloc(sizeof(wchar_t) * static_cast<unsigned>(units)));
  if (wide == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  if (wide != nullptr &&
      MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, pattern, -1, wide, units) != units) {
    std::free(wide);
    return nullptr;
  }
  return wide;
}

// Moves on from `found` to the first entry that is handed over, filling
// `entry`; false when the search has none left or fails.
bool next_taken(directory_search* search, WIN32_FIND_DATAW* found, search_entry* entry) {
  for (;;) {
    switch (take_found_name(found->cFileName, search->pattern, entry)) {
      case found_name::taken:
        return true;
      case found_name::too_long:
        lost_matches = true;
        return false;
      case found_name::passed_over:
        break;
    }
    if (!FindNextFileW(search->handle, found)) {
      lost_matches = GetLastError() != ERROR_NO_MORE_FILES;
      return false;
    }
  }
}

void end(directory_search* search) {
  FindClose(search->handle);
  std::free(search);
}

}  // namespace

search_handle search_first(const char* pattern, search_entry* entry) {
  lost_matches = false;
  wchar_t* wide = wide_pattern(pattern);
  if (wide == nullptr) {
    // A pattern that is no UTF-8 matches no name.
    lost_matches = GetLastError() != ERROR_NO_UNICODE_TRANSLATION;
    return no_search;
  }
  WIN32_FIND_DATAW found;
  const HANDLE handle = FindFirstFileW(wide, &found);
  const DWORD error = GetLastError();
  std::free(wide);
  if (handle == INVALID_HANDLE_VALUE) {
    lost_matches = !has_no_pictures(error);
    return no_search;
  }

  auto* search = static_cast<directory_search*>(std::malloc(sizeof(directory_search)));
  if (search == nullptr) {
    FindClose(handle);
    lost_matches = true;
    return no_search;
  }
  *search = directory_search{handle, pattern};
  if (!next_taken(search, &found, entry)) {
    end(search);
    return no_search;
  }
  return search;
}

bool search_next(search_handle search, search_entry* entry) {
  lost_matches = false;
  WIN32_FIND_DATAW found;
  if (search == no_search) return false;
  if (!FindNextFileW(search->handle, &found)) {
    lost_matches = GetLastError() != ERROR_NO_MORE_FILES;
    return false;
  }
  return next_taken(search, &found, entry);
}

void search_close(search_handle search) {
  if (search != no_search) end(search);
}

bool search_failed() { return lost_matches; }

// Every search asks the system afresh; there is nothing to forget.
void search_forget_folders() {}
