#include "platform/folder_matches.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "platform/pages.h"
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

// The matches of "*.jpg" among names added to a block in the given order.
struct matches_of_jpg {
  folder_names names;
  name_record* records = nullptr;
  std::size_t count = 0;
  std::size_t depth = 0;
  key_summary summary;

  explicit matches_of_jpg(const std::vector<std::string>& in_order) {
    for (const std::string& name : in_order)
      EXPECT_TRUE(add_folder_name(&names, name.data(), name.size()));
    EXPECT_TRUE(find_matches(names, "*.jpg", &records, &count, &depth, &summary));
  }
  ~matches_of_jpg() {
    free_pages(records);
    free_pages(names.block);
  }
  matches_of_jpg(const matches_of_jpg&) = delete;
  matches_of_jpg& operator=(const matches_of_jpg&) = delete;
};

// An ended matching has the records, depth and summary of `found`; its
// records go.
void expect_the_same_matching(match_progress* progress, const matches_of_jpg& found) {
  EXPECT_EQ(progress->found, found.count);
  EXPECT_EQ(progress->shared, found.depth);
  for (std::size_t i = 0; i < found.count && i < progress->found; ++i) {
    const name_record& got = progress->records[i];
    const name_record& expected = found.records[i];
    if (got.at != expected.at || got.key != expected.key || got.more != expected.more) {
      ADD_FAILURE() << "record " << i << " differs";
      break;
    }
  }
  expect_summary_of(progress->records, progress->found, progress->summary);
  free_pages(progress->records);
}

found matches_in(const scratch_folder& folder, const char* pattern) {
  forget_last_folder();
  DIR* dir = opendir(folder.path().c_str());
  folder_names* names = read_folder_names(dir, 1024);
  closedir(dir);
  name_record* records = nullptr;
  std::size_t count = 0;
  found result{{}, 0};
  key_summary summary;
  EXPECT_TRUE(find_matches(*names, pattern, &records, &count, &result.depth, &summary));
  for (std::size_t i = 0; i < count; ++i) {
    const block_name name = name_at(names->block, records[i].at);
    result.names.emplace(reinterpret_cast<const char*>(name.bytes), name.length);
    EXPECT_EQ(records[i].key, name_key(name.bytes, name.length, name.kind, result.depth));
  }
  expect_summary_of(records, count, summary);
  free_pages(records);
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
    const matches_of_jpg found(c.names);
    EXPECT_EQ(found.count, c.names.size());
    EXPECT_EQ(found.depth, c.depth);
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
    const matches_of_jpg found(c.names);
    ASSERT_EQ(found.count, c.names.size());
    EXPECT_EQ(found.depth, c.depth);
    for (std::size_t i = 0; i < found.count; ++i) {
      const name_record& record = found.records[i];
      const block_name name = name_at(found.names.block, record.at);
      const name_record expected =
          name_record_of(name.bytes, name.length, name.kind, record.at, found.depth);
      ASSERT_EQ(record.key, expected.key) << "record " << i;
      ASSERT_EQ(record.more, expected.more) << "record " << i;
    }
    expect_summary_of(found.records, found.count, found.summary);

    // Matched a few names at a time, as the names of a folder still being
    // read are, the records come out the same.
    for (std::size_t per_piece : {1u, 7u, 1000u}) {
      SCOPED_TRACE(std::to_string(per_piece) + " names at a time");
      match_progress progress;
      begin_matching(&progress, "*.jpg");
      std::size_t at = 0;
      while (at < found.names.size) {
        std::size_t end = at;
        for (std::size_t n = 0; n < per_piece && end < found.names.size; ++n)
          end = name_at(found.names.block, end).next;
        ASSERT_TRUE(match_names(&progress, found.names.block, at, end));
        at = end;
      }
      end_matching(&progress, found.names.block);
      expect_the_same_matching(&progress, found);
    }

    // Matched in two parts, joined, from a split anywhere: the same again.
    for (std::size_t split_at_name : {std::size_t{0}, std::size_t{1}, std::size_t{9},
                                      c.names.size() / 2, c.names.size() - 1, c.names.size()}) {
      SCOPED_TRACE("split at name " + std::to_string(split_at_name));
      std::size_t split = 0;
      for (std::size_t n = 0; n < split_at_name; ++n) split = name_at(found.names.block, split).next;
      match_progress first, second;
      begin_matching(&first, "*.jpg");
      begin_matching(&second, "*.jpg");
      ASSERT_TRUE(match_names(&first, found.names.block, 0, split));
      ASSERT_TRUE(match_names(&second, found.names.block, split, found.names.size));
      ASSERT_TRUE(join_matches(&first, &second, found.names.block));
      end_matching(&first, found.names.block);
      expect_the_same_matching(&first, found);
    }
  }
}

}  // namespace
