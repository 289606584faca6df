#include "platform/folder_names.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cerrno>
#include <set>
#include <string>

#include "block_of_names.h"
#include "plain_order.h"
#include "test_support.h"

namespace {

std::multiset<std::string> names_in(const folder_names& names) {
  std::multiset<std::string> all;
  for (std::size_t at = 0; at < names.size; at = name_at(names.block, at).next) {
    const block_name name = name_at(names.block, at);
    all.emplace(reinterpret_cast<const char*>(name.bytes), name.length);
  }
  return all;
}

folder_names* read(const fs::path& folder, std::size_t longest = 1024) {
  DIR* dir = opendir(folder.c_str());
  EXPECT_NE(dir, nullptr);
  folder_names* names = read_folder_names(dir, longest);
  closedir(dir);
  return names;
}

TEST(FolderNames, EveryEntryButDotAndDotDotOnce) {
  scratch_folder folder;
  const std::string longest(255, 'n');
  // With order bytes of their own, and made: U+00E9 upper-cases into two
  // bytes, U+0250 into three, and 0xFF, no UTF-8, takes three.
  const std::multiset<std::string> made = {"a.jpg", "...", ".x", "\xff\x01 \t", longest,
                                           "\xc3\xa9t\xc3\xa9.jpg", "\xc9\x90" "a.jpg"};
  for (const std::string& name : made) folder.add_file(name);
  fs::create_directory(folder.path() / "sub");
  folder_names* names = read(folder.path());
  ASSERT_NE(names, nullptr);
  std::multiset<std::string> expected = made;
  expected.insert("sub");
  EXPECT_EQ(names_in(*names), expected);
  for (std::size_t at = 0; at < names->size; at = name_at(names->block, at).next) {
    const block_name name = name_at(names->block, at);
    const std::string own(reinterpret_cast<const char*>(name.bytes), name.length);
    EXPECT_EQ(order_bytes_in(name).bytes, order_bytes_of(own)) << own;
  }
  EXPECT_EQ(names->count, expected.size());
  free_folder_names(names);
}

// A name longer than a search may hand over fails the reading, rather than
// leave a picture out of a page that looks whole.
TEST(FolderNames, ANameTooLongFailsTheReading) {
  scratch_folder folder;
  folder.add_file("short.jpg");
  folder.add_file(std::string(200, 'n') + ".jpg");
  folder_names* whole = read(folder.path(), 204);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(names_in(*whole).size(), 2u);
  free_folder_names(whole);
  errno = 0;
  EXPECT_EQ(read(folder.path(), 203), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
}

}  // namespace
