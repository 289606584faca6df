/*
 * Stands in for the platform's directory search, serving each pattern's scripted names from the
 * global fake and counting how searches are opened, stepped and closed. search_first hands out the
 * first name, search_next hands out the rest until the list or fails_after runs out, and
 * search_failed tells whether that end left names unread while runs_out is set.
 */
#include "fake_directory_search.h"

#include <cstring>

#include "platform/directory_search.h"

fake_folder fake;

namespace {
bool ran_out = false;
}  // namespace

struct directory_search {
  const std::vector<std::string>* names;
  // Index of the next name to hand out; it also counts the names already handed out, which
  // search_next holds against fails_after.
  std::size_t next;
  bool ended;
};

namespace {

void hand_out(directory_search* search, search_entry* entry) {
  const std::string& name = (*search->names)[search->next++];
  std::strncpy(entry->name, name.c_str(), sizeof entry->name - 1);
  entry->name[sizeof entry->name - 1] = '\0';
}

}  // namespace

search_handle search_first(const char* pattern, search_entry* entry) {
  fake.patterns_searched.push_back(pattern);
  ran_out = fake.fails_after == 0 && fake.runs_out;
  const auto found = fake.matches.find(pattern);
  if (found == fake.matches.end() || found->second.empty() ||
      fake.fails_after == 0)
    return no_search;
  ++fake.searches_open;
  auto* search = new directory_search{&found->second, 0, false};
  hand_out(search, entry);
  return search;
}

bool search_next(search_handle search, search_entry* entry) {
  if (search->ended) {
    ++fake.steps_after_end;
    return false;
  }
  if (search->next >= search->names->size() || search->next >= fake.fails_after) {
    search->ended = true;
    ran_out = search->next < search->names->size() && fake.runs_out;
    return false;
  }
  hand_out(search, entry);
  return true;
}

void search_close(search_handle search) {
  ++fake.searches_closed;
  delete search;
}

bool search_failed() { return ran_out; }

void search_forget_folders() {}
