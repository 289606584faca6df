#include "platform/folder_names.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <set>
#include <string>

#include "test_support.h"

namespace {

std::multiset<std::string> names_in(const folder_names& names) {
  std::multiset<std::string> all;
  for (std::size_t at = 0; at < names.size; at += 1 + names.block[at])
    all.emplace(reinterpret_cast<const char*>(names.block + at + 1), names.block[at]);
  return all;
}

folder_names* read(const fs::path& folder) {
  DIR* dir = opendir(folder.c_str());
  EXPECT_NE(dir, nullptr);
  folder_names* names = read_folder_names(dir);
  closedir(dir);
  return names;
}

TEST(FolderNames, EveryEntryButDotAndDotDotOnce) {
  forget_last_folder();
  scratch_folder folder;
  const std::string longest(255, 'n');
  for (const std::string& name : {std::string("a.jpg"), std::string("..."), std::string(".x"),
                                  std::string("\xff\x01 \t"), longest})
    folder.add_file(name);
  fs::create_directory(folder.path() / "sub");
  folder_names* names = read(folder.path());
  ASSERT_NE(names, nullptr);
  EXPECT_TRUE(names->whole);
  EXPECT_EQ(names_in(*names), (std::multiset<std::string>{"a.jpg", "...", ".x", "\xff\x01 \t",
                                                           longest, "sub"}));
  release_folder_names(names);
  forget_last_folder();
}

TEST(FolderNames, TheLastFolderIsKeptUntilForgotten) {
  forget_last_folder();
  scratch_folder one, other;
  one.add_file("1.jpg");
  other.add_file("2.jpg");
  folder_names* first = read(one.path());
  folder_names* again = read(one.path());
  EXPECT_EQ(first, again) << "the same folder is read once";
  folder_names* elsewhere = read(other.path());
  EXPECT_NE(elsewhere, first);
  EXPECT_EQ(names_in(*elsewhere), std::multiset<std::string>{"2.jpg"});
  EXPECT_EQ(names_in(*first), std::multiset<std::string>{"1.jpg"}) << "kept while in use";

  folder_names* kept = read(other.path());
  EXPECT_EQ(kept, elsewhere);
  forget_last_folder();
  other.add_file("3.jpg");
  folder_names* fresh = read(other.path());
  EXPECT_EQ(names_in(*fresh), (std::multiset<std::string>{"2.jpg", "3.jpg"}));
  for (folder_names* names : {first, again, elsewhere, kept, fresh}) release_folder_names(names);
  forget_last_folder();
}

}  // namespace
