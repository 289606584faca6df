#include "platform/folder_matches.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "block_of_names.h"
#include "test_support.h"

namespace {

struct found {
  std::set<std::string> names;
  std::size_t depth;
};

// The summary that find_matches gave is that of the keys it made.
void expect_summary_of(const name_record* records, std::size_t count, const key_summary& got) {
  key_summary expected;
  summarize_keys(records, count, &expected);
  EXPECT_EQ(got.varying, expected.varying);
  for (int byte = 0; byte < 256; ++byte)
    EXPECT_EQ(got.first_bytes[byte], expected.first_bytes[byte]) << "first byte " << byte;
}

// The matches of "*.jpg" among names laid out in a block in the given order.
struct matches_of_jpg {
  std::vector<unsigned char> block;
  folder_names names;
  folder_matches found;

  explicit matches_of_jpg(const std::vector<std::string>& in_order) : block(block_of(in_order)) {
    names.block = block.data();
    names.size = block.size() - names_slack;
    names.capacity = block.size();
    EXPECT_TRUE(find_matches(names, "*.jpg", &found));
  }
  ~matches_of_jpg() { std::free(found.records); }
  matches_of_jpg(const matches_of_jpg&) = delete;
  matches_of_jpg& operator=(const matches_of_jpg&) = delete;
};

found matches_in(const scratch_folder& folder, const char* pattern) {
  DIR* dir = opendir(folder.path().c_str());
  folder_names* names = read_folder_names(dir, 1024);
  closedir(dir);
  folder_matches matches;
  EXPECT_TRUE(find_matches(*names, pattern, &matches));
  found result{{}, matches.depth};
  for (std::size_t i = 0; i < matches.count; ++i) {
    const name_record& record = matches.records[i];
    const block_name name = name_at(names->block, record.at);
    result.names.emplace(reinterpret_cast<const char*>(name.bytes), name.length);
    EXPECT_EQ(record.key,
              name_record_of(name.bytes, name.length, name.kind, record.at, result.depth).key);
  }
  expect_summary_of(matches.records, matches.count, matches.summary);
  std::free(matches.records);
  free_folder_names(names);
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
    const matches_of_jpg jpg(c.names);
    EXPECT_EQ(jpg.found.count, c.names.size());
    EXPECT_EQ(jpg.found.depth, c.depth);
  }
}

// Names in a given order, the shared run (at first the whole first name)
// shrinking early, late, in steps or by case only:
// whenever it shrinks, every record ends up keyed from the final depth.
TEST(FolderMatches, KeysAreFromTheFinalDepthWhereverTheSharedRunShrinks) {
  const auto camera = [](std::size_t count, const char* prefix) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i)
      names.push_back(prefix + std::to_string(100000 + i * 7919 % count) + ".jpg");
    return names;
  };
  const auto joined = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::size_t depth;
  } cases[] = {
      {"at the second name only", camera(6000, "IMG_"), 6},
      {"in case only", joined(camera(3000, "IMG_"), camera(3000, "img_")), 6},
      {"after a few", joined(camera(10, "IMG_"), camera(6000, "DSC_")), 0},
      {"step by step", joined(joined(camera(100, "IMG_A"), camera(100, "IMG_B")),
                              camera(100, "IX")), 1},
      {"after many", joined(camera(6000, "IMG_"), camera(10, "IMX_")), 2},
      {"after many, then again", joined(joined(camera(6000, "IMG_"), camera(10, "IMX_")),
                                        camera(10, "Z")), 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const matches_of_jpg jpg(c.names);
    const folder_matches& found = jpg.found;
    ASSERT_EQ(found.count, c.names.size());
    EXPECT_EQ(found.depth, c.depth);
    for (std::size_t i = 0; i < found.count; ++i) {
      const name_record& record = found.records[i];
      const block_name name = name_at(jpg.names.block, record.at);
      const name_record expected =
          name_record_of(name.bytes, name.length, name.kind, record.at, found.depth);
      ASSERT_EQ(record.key, expected.key) << "record " << i;
      ASSERT_EQ(record.resume, expected.resume) << "record " << i;
    }
    expect_summary_of(found.records, found.count, found.summary);
  }
}

}  // namespace
