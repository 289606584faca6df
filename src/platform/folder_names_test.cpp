#include "platform/folder_names.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sched.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "platform/name_order.h"
#include "platform/pages.h"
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

folder_names* read(const fs::path& folder, std::size_t longest = 1024,
                   name_feed* feed = nullptr) {
  DIR* dir = opendir(folder.c_str());
  EXPECT_NE(dir, nullptr);
  folder_names* names = read_folder_names(dir, longest, feed);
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
  EXPECT_EQ(names_in(*names), (std::multiset<std::string>{"a.jpg", "...", ".x", "\xff\x01 \t",
                                                           longest, "sub"}));
  release_folder_names(names);
  forget_last_folder();
}

// The block keeps a name of any length a file system may hand over (FUSE
// passes up to 1024 bytes), across the one-byte and the three-byte records.
TEST(FolderNames, NamesOfAnyLengthKeepTheirBytes) {
  folder_names names;
  std::multiset<std::string> added;
  for (std::size_t length : {1u, 2u, 254u, 255u, 256u, 257u, 765u, 1024u, 4000u, 16383u}) {
    for (const char* tail : {"", "\xc3\xa9", "\xe9"}) {  // each kind
      std::string name;
      for (std::size_t i = 0; i < length; ++i) name += static_cast<char>('a' + (length + i) % 26);
      name = name.substr(0, length - std::strlen(tail)) + tail;
      ASSERT_TRUE(add_folder_name(&names, name.data(), name.size()));
      added.insert(name);
    }
  }
  EXPECT_EQ(names_in(names), added);
  std::size_t non_ascii = 0;
  for (std::size_t at = 0; at < names.size; at = name_at(names.block, at).next) {
    const block_name name = name_at(names.block, at);
    EXPECT_EQ(name.kind, kind_of(name.bytes, name.length));
    non_ascii += name.kind == name_kind::ascii ? 0 : 1;
  }
  EXPECT_EQ(non_ascii, 20u);
  free_pages(names.block);
}

// A name longer than a search may hand over fails the reading, rather than
// leave a picture out of a page that looks whole.
TEST(FolderNames, ANameTooLongFailsTheReading) {
  forget_last_folder();
  scratch_folder folder;
  folder.add_file("short.jpg");
  folder.add_file(std::string(200, 'n') + ".jpg");
  folder_names* whole = read(folder.path(), 204);
  ASSERT_NE(whole, nullptr);
  EXPECT_EQ(names_in(*whole).size(), 2u);
  release_folder_names(whole);
  forget_last_folder();
  errno = 0;
  EXPECT_EQ(read(folder.path(), 203), nullptr);
  EXPECT_EQ(errno, ENAMETOOLONG);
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

// What a follower of a reading saw.
struct followed {
  std::multiset<std::string> names;
  std::size_t stretches = 0;
  bool gaps = false;           // a stretch that did not begin where the last ended
  bool read_whole = false;     // names_read gave the block
  std::size_t end = 0;
  std::atomic<bool> done{false};
};

void follow(name_feed* feed) {
  followed* seen = static_cast<followed*>(feed->context);
  const unsigned char* block;
  std::size_t end;
  for (std::size_t from = 0; wait_for_names(feed, from, &block, &end); from = end) {
    seen->gaps |= from != seen->end;
    for (std::size_t at = from; at < end; at = name_at(block, at).next) {
      const block_name name = name_at(block, at);
      seen->names.emplace(reinterpret_cast<const char*>(name.bytes), name.length);
    }
    seen->end = end;
    ++seen->stretches;
    leave_names(feed);
  }
  seen->read_whole = names_read(feed) == block;
  seen->done = true;
}

// A long reading is followed as it goes: the follower sees every name once,
// in stretches that join up, while the block grows and moves under them,
// each name of its kind (ASCII, aligned, and other: U+0250 upper-cases into
// three bytes from two, and a lone 0xE9 is no UTF-8).
TEST(FolderNames, AFollowerSeesEachNameOnceAsTheReadingGoes) {
  forget_last_folder();
  scratch_folder folder;
  std::multiset<std::string> made;
  for (int i = 0; i < 40000; ++i) {
    static const char* const beginnings[] = {"IMG_", "Stra\xc3\x9f" "e ", "\xc9\x90" "a ",
                                             "\xe9t\xe9 "};
    const std::string name = beginnings[i % 4] + std::to_string(i) + ".jpg";
    folder.add_file(name);
    made.insert(name);
  }
  followed seen;
  name_feed feed;
  feed.follow = follow;
  feed.context = &seen;
  folder_names* names = read(folder.path(), 1024, &feed);
  ASSERT_NE(names, nullptr);
  EXPECT_TRUE(feed.started);
  while (!seen.done) sched_yield();  // ending it at once would stop it where it is
  end_following(&feed);
  EXPECT_EQ(seen.names, made);
  EXPECT_EQ(names_in(*names), made);
  EXPECT_GT(seen.stretches, 1u);
  EXPECT_FALSE(seen.gaps);
  EXPECT_TRUE(seen.read_whole);
  EXPECT_EQ(seen.end, names->size);
  // The follower told the kinds of the names it was handed.
  std::size_t others = 0;
  for (std::size_t at = 0; at < names->size; at = name_at(names->block, at).next) {
    const block_name name = name_at(names->block, at);
    ASSERT_EQ(name.kind, kind_of(name.bytes, name.length))
        << std::string(reinterpret_cast<const char*>(name.bytes), name.length);
    others += name.kind == name_kind::other;
  }
  EXPECT_EQ(others, 20000u);
  release_folder_names(names);
  forget_last_folder();
}

}  // namespace
