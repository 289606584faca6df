#include "platform/directory_search.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "test_support.h"

// The search's readdir, wrapped at link time (--wrap): the system's own, but
// that a test may make fail after some entries of a reading, with an error
// of its choice.
namespace {
long readdir_fails_after = -1;  // below 0: never
int readdir_error = 0;
DIR* reading = nullptr;
long handed = 0;

template <typename Entry>
Entry* failing(DIR* dir, Entry* (*real)(DIR*)) {
  if (dir != reading) {
    reading = dir;
    handed = 0;
  }
  if (readdir_fails_after >= 0 && handed >= readdir_fails_after) {
    errno = readdir_error;
    return nullptr;
  }
  Entry* entry = real(dir);
  if (entry != nullptr) ++handed;
  return entry;
}
}  // namespace

// And its opendir, that a test may make fail with an error of its choice;
// the openings are counted.
namespace {
int opendir_error = 0;  // 0: never fails
int openings = 0;
}  // namespace

extern "C" {
DIR* __real_opendir(const char* name);
DIR* __wrap_opendir(const char* name) {
  ++openings;
  if (opendir_error != 0) {
    errno = opendir_error;
    return nullptr;
  }
  return __real_opendir(name);
}
dirent* __real_readdir(DIR* dir);
dirent* __wrap_readdir(DIR* dir) { return failing(dir, __real_readdir); }
dirent64* __real_readdir64(DIR* dir);
dirent64* __wrap_readdir64(DIR* dir) { return failing(dir, __real_readdir64); }
}

namespace {

std::vector<std::string> found(const char* pattern) {
  std::vector<std::string> names;
  search_entry entry;
  const search_handle search = search_first(pattern, &entry);
  if (search == no_search) return names;
  do names.push_back(entry.name);
  while (search_next(search, &entry));
  search_close(search);
  return names;
}

using names = std::vector<std::string>;

class DirectorySearchTest : public ::testing::Test {
 protected:
  DirectorySearchTest() : cwd_(folder_.path()) { search_forget_folders(); }
  ~DirectorySearchTest() override { search_forget_folders(); }
  scratch_folder folder_;
  working_directory cwd_;
};

TEST_F(DirectorySearchTest, MatchesWithoutRegardToCaseInFoldedOrder) {
  // Made in an order unlike the expected one; readdir adds its own.
  for (const char* name :
       {"b.jpg", "a_b.jpg", "B.jpg", "ab.jpg", "a.jpg", "A.jpg", "Z.JPG", "[.jpg",
        "~.jpg", "9.jpg", "\xc3\xa9.jpg", ".hidden.jpg", "x.jpg.txt", "jpg",
        ".jpg", "y.Jpg", "photo.jpeg", "PHOTO.JPEG", "x.JpEg", "x.gif", "x.bmp",
        "x.png", "a.jpgx", "ajpg", "index.htm"})
    folder_.add_file(name);
  fs::create_directory(folder_.path() / "album.gif");
  fs::create_directory(folder_.path() / "sub");
  std::ofstream(folder_.path() / "sub" / "inner.gif");  // never entered

  const struct {
    const char* pattern;
    names expected;
  } cases[] = {
      {"*.jpg",
       {".hidden.jpg", ".jpg", "9.jpg", "A.jpg", "a.jpg", "ab.jpg", "a_b.jpg",
        "B.jpg", "b.jpg", "y.Jpg", "Z.JPG", "[.jpg", "~.jpg", "\xc3\xa9.jpg"}},
      {"*.jpeg", {"PHOTO.JPEG", "photo.jpeg", "x.JpEg"}},
      {"*.gif", {"album.gif", "x.gif"}},
      {"*.bmp", {"x.bmp"}},
      {"*.BMP", {"x.bmp"}},
      {"*.tiff", {}},
      {"x.*", {"x.bmp", "x.gif", "x.JpEg", "x.jpg.txt", "x.png"}},
      {"*jpg*", {".hidden.jpg", ".jpg", "9.jpg", "A.jpg", "a.jpg", "a.jpgx",
                 "ab.jpg", "ajpg", "a_b.jpg", "B.jpg", "b.jpg", "jpg", "x.jpg.txt",
                 "y.Jpg", "Z.JPG", "[.jpg", "~.jpg", "\xc3\xa9.jpg"}},
      {"a*b*", {"ab.jpg", "album.gif", "a_b.jpg"}},
      {"*.*.*", {".hidden.jpg", "x.jpg.txt"}},
      {"jpg", {"jpg"}},
      {"", {}},
      {"*", {".hidden.jpg", ".jpg", "9.jpg", "A.jpg", "a.jpg", "a.jpgx", "ab.jpg",
             "ajpg", "album.gif", "a_b.jpg", "B.jpg", "b.jpg", "index.htm", "jpg",
             "PHOTO.JPEG", "photo.jpeg", "sub", "x.bmp", "x.gif", "x.JpEg",
             "x.jpg.txt", "x.png", "y.Jpg", "Z.JPG", "[.jpg", "~.jpg", "\xc3\xa9.jpg"}},
      {"[.jpg", {"[.jpg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(found(c.pattern), c.expected);
  }
}

TEST_F(DirectorySearchTest, NeverYieldsTheFolderItselfOrItsParent) {
  EXPECT_EQ(found("*"), names{});
  folder_.add_file("a");
  search_forget_folders();
  EXPECT_EQ(found("*"), names{"a"});
}

// A run reads the working directory once: its later searches take their
// matches from that reading, whatever changes meanwhile, and the next run
// reads the folder it starts in afresh.
TEST_F(DirectorySearchTest, ARunReadsTheFolderOnce) {
  scratch_folder other;
  folder_.add_file("mine.jpg");
  other.add_file("theirs.jpg");
  EXPECT_EQ(found("*.jpg"), names{"mine.jpg"});
  folder_.add_file("new.jpg");
  folder_.add_file("new.gif");
  EXPECT_EQ(found("*.jpg"), names{"mine.jpg"});
  EXPECT_EQ(found("*.gif"), names{});

  search_forget_folders();
  EXPECT_EQ(found("*.jpg"), (names{"mine.jpg", "new.jpg"}));
  {
    working_directory there(other.path());
    search_forget_folders();
    EXPECT_EQ(found("*.jpg"), names{"theirs.jpg"});
  }
}

// A folder that cannot be opened has no pictures when it is closed to this
// user or gone; any other failure to open it fails the search, since it may
// hide pictures. Either way the run's other searches take that outcome and
// do not open the folder again.
TEST_F(DirectorySearchTest, AFolderThatCannotBeOpenedFailsButForPermissionOrAbsence) {
  folder_.add_file("a.jpg");
  folder_.add_file("b.gif");
  const struct {
    int error;
    bool failed;
  } cases[] = {{EACCES, false}, {EPERM, false}, {ENOENT, false}, {EIO, true},
               {ENOMEM, true},  {EMFILE, true}, {ENFILE, true},  {ESTALE, true},
               {EINTR, true},   {ENOTDIR, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::strerror(c.error));
    search_forget_folders();
    opendir_error = c.error;
    openings = 0;
    for (const char* pattern : {"*.jpg", "*.jpeg", "*.gif", "*.bmp"}) {
      search_entry entry;
      EXPECT_EQ(search_first(pattern, &entry), no_search);
      EXPECT_EQ(search_failed(), c.failed);
    }
    opendir_error = 0;
    EXPECT_EQ(openings, 1);
  }
  // Opened, the same folder is read once for every pattern.
  search_forget_folders();
  openings = 0;
  EXPECT_EQ(found("*.jpg"), names{"a.jpg"});
  EXPECT_EQ(found("*.gif"), names{"b.gif"});
  EXPECT_EQ(found("*.bmp"), names{});
  EXPECT_EQ(openings, 1);
}

// The later searches of a run take the names that the first one read: they
// find what fresh readings of the folder find.
TEST_F(DirectorySearchTest, ReadingOnceGivesWhatFreshReadingsGive) {
  for (int i = 0; i < 44000; ++i) {
    static const char* const kinds[] = {".jpg", ".JPG", ".jpeg", ".gif", ".bmp", ".png"};
    folder_.add_file((i % 7 == 0 ? "DSC_" : "IMG_") + std::to_string(7919 * i % 100003) +
                     kinds[i % 6]);
  }
  const char* const patterns[] = {"*.jpg", "*.jpeg", "*.gif", "*.bmp"};
  std::vector<names> once, fresh;
  for (const char* pattern : patterns) once.push_back(found(pattern));
  for (const char* pattern : patterns) {
    search_forget_folders();
    fresh.push_back(found(pattern));
  }
  EXPECT_EQ(once, fresh);
  EXPECT_EQ(once[0].size(), 14668u);
  EXPECT_EQ(once[1].size(), 7333u);
}

// The order, written as plainly as it can be: names compared with letters
// folded to upper case, then as plain bytes.
bool plainly_before(const std::string& a, const std::string& b) {
  const auto folded = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
  };
  const std::string fa = folded(a), fb = folded(b);
  const auto bytes = [](const std::string& s) {
    return std::basic_string<unsigned char>(s.begin(), s.end());
  };
  if (fa != fb) return bytes(fa) < bytes(fb);
  return bytes(a) < bytes(b);
}

// Enough names for every kind of step of the sort.
TEST_F(DirectorySearchTest, OrderIsAPlainSortOfTheNames) {
  // Names of many shapes: long shared beginnings (as cameras write), names
  // that end where others go on, case-only differences, bytes around the
  // letters and beyond ASCII.
  const std::string alphabet = "aAbBzZ_[`~.0 9\x80\xff";
  std::mt19937 random(20261211);
  const char* const beginnings[] = {"", "IMG_0000", "img_0000", "DSC", "a", "IMG_00001234"};
  names made;
  std::set<std::string> taken;
  for (int i = 0; i < 20000; ++i) {
    std::string name = beginnings[random() % 6];
    for (std::size_t n = random() % 12; n > 0; --n) name += alphabet[random() % alphabet.size()];
    name += random() % 2 ? ".jpg" : ".JPG";
    if (!taken.insert(name).second) continue;
    folder_.add_file(name);
    made.push_back(name);
  }
  ASSERT_GT(made.size(), 16384u);
  std::sort(made.begin(), made.end(), plainly_before);
  EXPECT_EQ(found("*.jpg"), made);
  EXPECT_EQ(found("*"), made);
}

// A search closed before its last match gives back what it holds
// (AddressSanitizer tells a leak), and the next search is whole.
TEST_F(DirectorySearchTest, ASearchClosedEarlyGivesBackItsMemory) {
  for (int i = 0; i < 20000; ++i)
    folder_.add_file("IMG_" + std::to_string(7919 * i % 20011) + ".jpg");
  for (int handed = 1; handed <= 3; ++handed) {
    search_entry entry;
    const search_handle search = search_first("*.jpg", &entry);
    ASSERT_NE(search, no_search);
    for (int i = 1; i < handed; ++i) ASSERT_TRUE(search_next(search, &entry));
    search_close(search);
  }
  EXPECT_EQ(found("*.jpg").size(), 20000u);
}

// A search of "*.jpg" in a fresh reading of the folder whose readdir fails
// with `error` after `after` entries fails.
void expect_a_failed_search(long after, int error) {
  search_forget_folders();
  readdir_fails_after = after;
  readdir_error = error;
  reading = nullptr;
  search_entry entry;
  const search_handle search = search_first("*.jpg", &entry);
  readdir_fails_after = -1;
  EXPECT_EQ(search, no_search);
  EXPECT_TRUE(search_failed());
  search_close(search);
}

// A reading that fails once begun, at its first entry (EOVERFLOW, as a
// 32-bit program without 64-bit inode numbers meets on ext4) or later, fails
// the search: the page would miss pictures. The end of the folder does not.
TEST_F(DirectorySearchTest, AReadingThatFailsMidwayFailsTheSearch) {
  for (int i = 0; i < 40; ++i) folder_.add_file("IMG_" + std::to_string(i) + ".jpg");
  const struct {
    long after;
    int error;
  } cases[] = {{0, EOVERFLOW}, {0, EIO}, {1, EIO}, {20, EIO}, {41, EIO}, {39, ENOMEM},
               {5, EACCES}};
  for (const auto& c : cases) {
    SCOPED_TRACE("after " + std::to_string(c.after) + " entries, " + std::strerror(c.error));
    expect_a_failed_search(c.after, c.error);
  }
  // Read whole, the same folder hands over every match and no failure.
  search_forget_folders();
  EXPECT_EQ(found("*.jpg").size(), 40u);
  EXPECT_FALSE(search_failed());
}

// So too in a long reading, its block grown many times: early, late, and at
// the very end. Read whole, the folder hands over its matches, or none.
TEST_F(DirectorySearchTest, ALongReadingThatFailsFailsTheSearch) {
  for (int i = 0; i < 20000; ++i) folder_.add_file("IMG_" + std::to_string(100000 + i) + ".jpg");
  for (long after : {100L, 15000L, 19990L, 20001L}) {
    SCOPED_TRACE("after " + std::to_string(after) + " entries");
    expect_a_failed_search(after, EIO);
  }
  search_forget_folders();
  EXPECT_EQ(found("*.jpg").size(), 20000u);
  EXPECT_FALSE(search_failed());
  search_forget_folders();
  EXPECT_EQ(found("*.gif").size(), 0u);
  EXPECT_FALSE(search_failed());
}

TEST_F(DirectorySearchTest, HandsOverTheLongestNamesWhole) {
  const std::string longest = std::string(251, 'x') + ".jpg";
  folder_.add_file(longest);
  EXPECT_EQ(found("*.jpg"), names{longest});
}

}  // namespace
