#include "platform/folder_matches.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "block_of_names.h"

namespace {

// The names of a block that match `pattern`, in the order of their records.
std::vector<std::string> matches_in(const std::vector<std::string>& in_order,
                                    const char* pattern) {
  std::vector<unsigned char> block = block_of(in_order);
  folder_names names;
  names.block = block.data();
  names.size = block.size() - names_slack;
  names.capacity = block.size();
  names.count = in_order.size();
  folder_matches matches;
  EXPECT_TRUE(find_matches(names, pattern, &matches));
  std::vector<std::string> found;
  for (std::size_t i = 0; i < matches.count; ++i) {
    const block_name name = name_at(block.data(), matches.records[i].at);
    found.emplace_back(reinterpret_cast<const char*>(name.bytes), name.length);
  }
  std::free(matches.records);
  return found;
}

// The matches of each form of pattern, in the folder's order: the first
// name, the last, none, all, and names whose order bytes are made.
TEST(FolderMatches, TheMatchesOfEachPatternInTheFoldersOrder) {
  const std::vector<std::string> folder = {
      "IMG_0002.JPG", "IMG_0001.jpg", "img_0003.jpg", "IMG_0001.gif", "index.htm", "a.jpgx",
      "IMG_1.jpg.txt", "caf\xe9 1.bmp", "\xc3\xa9t\xc3\xa9 2.jpeg", "\xc3\xa9t\xc3\xa9 1.jpeg",
      ".jpg", "x.jpg"};
  const struct {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*.jpg", {"IMG_0002.JPG", "IMG_0001.jpg", "img_0003.jpg", ".jpg", "x.jpg"}},
      {"*.gif", {"IMG_0001.gif"}},
      {"*.bmp", {"caf\xe9 1.bmp"}},
      {"*.jpeg", {"\xc3\xa9t\xc3\xa9 2.jpeg", "\xc3\xa9t\xc3\xa9 1.jpeg"}},
      {"*.png", {}},
      {"*", folder},
      {"i*", {"IMG_0002.JPG", "IMG_0001.jpg", "img_0003.jpg", "IMG_0001.gif", "index.htm",
              "IMG_1.jpg.txt"}},
      {"*.jpg*", {"IMG_0002.JPG", "IMG_0001.jpg", "img_0003.jpg", "a.jpgx", "IMG_1.jpg.txt",
                  ".jpg", "x.jpg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(matches_in(folder, c.pattern), c.names);
  }
  EXPECT_EQ(matches_in({}, "*.jpg"), std::vector<std::string>{});
}

}  // namespace
