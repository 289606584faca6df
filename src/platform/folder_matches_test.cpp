#include "platform/folder_matches.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

struct found {
  std::set<std::string> names;
  std::size_t depth;
};

found matches_in(const scratch_folder& folder, const char* pattern) {
  forget_last_folder();
  DIR* dir = opendir(folder.path().c_str());
  folder_names* names = read_folder_names(dir, 1024);
  closedir(dir);
  name_record* records = nullptr;
  std::size_t count = 0;
  found result{{}, 0};
  EXPECT_TRUE(find_matches(*names, pattern, &records, &count, &result.depth));
  for (std::size_t i = 0; i < count; ++i) {
    const block_name name = name_at(names->block, records[i].at);
    result.names.emplace(reinterpret_cast<const char*>(name.bytes), name.length);
    EXPECT_EQ(records[i].key, name_key(name.bytes, name.length, name.kind, result.depth));
  }
  std::free(records);
  release_folder_names(names);
  forget_last_folder();
  return result;
}

// The matches of each kind of pattern, and the depth their keys start at:
// where the matches first differ, whatever the other names share.
TEST(FolderMatches, MatchesKeyedFromWhereTheyFirstDiffer) {
  scratch_folder folder;
  for (const char* name : {"IMG_0001.jpg", "IMG_0002.JPG", "img_0003.jpg", "IMG_0001.gif",
                           "index.htm", "a.jpgx", "IMG_1.jpg.txt", "caf\xe9 1.bmp", "caf\xe9 2.bmp",
                           "\xc3\xa9t\xc3\xa9 1.jpeg", "\xc3\xa9t\xc3\xa9 2.jpeg"})
    folder.add_file(name);
  const struct {
    const char* pattern;
    std::set<std::string> names;
    std::size_t depth;
  } cases[] = {
      {"*.jpg", {"IMG_0001.jpg", "IMG_0002.JPG", "img_0003.jpg"}, 7},
      {"*.gif", {"IMG_0001.gif"}, 12},
      // The shared run stops at the first byte from 0x80 on, whose order
      // bytes are not itself.
      {"*.bmp", {"caf\xe9 1.bmp", "caf\xe9 2.bmp"}, 3},
      {"*.jpeg", {"\xc3\xa9t\xc3\xa9 1.jpeg", "\xc3\xa9t\xc3\xa9 2.jpeg"}, 0},
      {"*.png", {}, 0},
      {"i*", {"IMG_0001.jpg", "IMG_0002.JPG", "img_0003.jpg", "IMG_0001.gif", "index.htm",
              "IMG_1.jpg.txt"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const found got = matches_in(folder, c.pattern);
    EXPECT_EQ(got.names, c.names);
    EXPECT_EQ(got.depth, c.depth);
  }
}

// Names in a given order: the first match begins every other one, bytes
// from 0x80 on and all. The shared run still stops at the first such byte.
TEST(FolderMatches, TheSharedRunStopsAtTheFirstByteBeyondAscii) {
  const struct {
    std::vector<std::string> names;
    std::size_t depth;
  } cases[] = {
      {{"\xc3\xa9.jpg", "\xc3\xa9.jpg.jpg"}, 0},
      {{"ab\xff.jpg", "ab\xff.jpg.jpg", "ab\xff.jpg.jpg.jpg"}, 2},
      {{"IMG_1.jpg", "IMG_1.jpg.jpg"}, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.names.front());
    folder_names names;
    for (const std::string& name : c.names)
      ASSERT_TRUE(add_folder_name(&names, name.data(), name.size()));
    name_record* records = nullptr;
    std::size_t count = 0;
    std::size_t depth = 0;
    EXPECT_TRUE(find_matches(names, "*.jpg", &records, &count, &depth));
    EXPECT_EQ(count, c.names.size());
    EXPECT_EQ(depth, c.depth);
    std::free(records);
    std::free(names.block);
  }
}

}  // namespace
