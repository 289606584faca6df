// The directory search over Win32 FindFirstFileW, FindNextFileW and FindClose.
//
// Names are handed over in UTF-8, whatever the system's ANSI code page holds.
// The system matches letters without regard to case and also by a name's
// short 8.3 alias; only the entries whose own name matches the pattern, as
// on every system (see name_matches), are handed over. Entries come in the
// order the file system keeps them. A search that fails once begun, with
// anything but the end of the matches, fails: its page would miss pictures.
//
// Memory comes from malloc, not operator new: new links the C++ runtime's
// exception support into the program, and with GCC 14 that brings thread
// functions that Windows XP lacks (GetThreadId).
#include "platform/directory_search.h"

#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "platform/found_name.h"

static_assert(sizeof(search_entry::name) >= 3 * (MAX_PATH - 1) + 1,
              "an entry holds any Windows name in UTF-8");

struct directory_search {
  HANDLE handle;
  char* name_pattern;  // the pattern past any folder part, owned
};

namespace {

// Whether the last search to yield nothing stopped at a failure that left
// matches out.
bool failed = false;

bool is_lack_of_resources(DWORD error) {
  return error == ERROR_NOT_ENOUGH_MEMORY || error == ERROR_OUTOFMEMORY ||
         error == ERROR_TOO_MANY_OPEN_FILES || error == ERROR_NO_SYSTEM_RESOURCES;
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
    if (take_found_name(found->cFileName, search->name_pattern, entry)) return true;
    if (!FindNextFileW(search->handle, found)) {
      failed = GetLastError() != ERROR_NO_MORE_FILES;
      return false;
    }
  }
}

void end(directory_search* search) {
  FindClose(search->handle);
  std::free(search->name_pattern);
  std::free(search);
}

}  // namespace

search_handle search_first(const char* pattern, search_entry* entry) {
  failed = false;
  const char* name_pattern = pattern;
  for (const char* at = pattern; *at != '\0'; ++at)
    if (*at == '/' || *at == '\\') name_pattern = at + 1;

  wchar_t* wide = wide_pattern(pattern);
  if (wide == nullptr) {
    failed = GetLastError() != ERROR_NO_UNICODE_TRANSLATION;
    return no_search;
  }
  WIN32_FIND_DATAW found;
  const HANDLE handle = FindFirstFileW(wide, &found);
  const DWORD error = GetLastError();
  std::free(wide);
  // No match, no such folder, no permission: no pictures, not a failure.
  if (handle == INVALID_HANDLE_VALUE) {
    failed = is_lack_of_resources(error);
    return no_search;
  }

  const std::size_t length = std::strlen(name_pattern);
  auto* search = static_cast<directory_search*>(std::malloc(sizeof(directory_search)));
  char* own_pattern = static_cast<char*>(std::malloc(length + 1));
  if (search == nullptr || own_pattern == nullptr) {
    FindClose(handle);
    std::free(search);
    std::free(own_pattern);
    failed = true;
    return no_search;
  }
  std::memcpy(own_pattern, name_pattern, length + 1);
  *search = directory_search{handle, own_pattern};
  if (!next_taken(search, &found, entry)) {
    end(search);
    return no_search;
  }
  return search;
}

bool search_next(search_handle search, search_entry* entry) {
  failed = false;
  WIN32_FIND_DATAW found;
  if (search == no_search) return false;
  if (!FindNextFileW(search->handle, &found)) {
    failed = GetLastError() != ERROR_NO_MORE_FILES;
    return false;
  }
  return next_taken(search, &found, entry);
}

void search_close(search_handle search) {
  if (search != no_search) end(search);
}

bool search_failed() { return failed; }

// Every search asks the system afresh; there is nothing to forget.
void search_forget_folders() {}
