// Runs the built picindex in fresh folders and compares index.htm byte for
// byte.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "page_writer.h"
#include "plain_order.h"
#include "run_picindex.h"
#include "test_support.h"

namespace {

const std::string head = "<html><head></head><body>";

std::string page_of(const std::vector<std::string>& links) {
  std::string page = head;
  for (const std::string& link : links) page += "<img src=\"" + link + "\">";
  return page;
}

std::string page_in(const scratch_folder& folder) {
  return read_file(folder.path() / "index.htm");
}

// What follows the last '.' of `text`, with the '.', in lower case.
std::string lower_tail(const std::string& text) {
  std::string tail = text.substr(text.rfind('.'));
  for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return tail;
}

#ifdef _WIN32
// On Windows the order within a pattern is the file system's: the tags of
// each pattern are compared as a sorted list.
std::string same_order_within_patterns(const std::string& page) {
  std::vector<std::string> tags;
  for (std::size_t at = head.size(); at < page.size();) {
    const std::size_t end = page.find('>', at);
    if (end == std::string::npos) break;
    tags.push_back(page.substr(at, end + 1 - at));
    at = end + 1;
  }
  const auto kind = lower_tail;
  std::string sorted = page.substr(0, std::min(head.size(), page.size()));
  for (std::size_t begin = 0; begin < tags.size();) {
    std::size_t end = begin;
    while (end < tags.size() && kind(tags[end]) == kind(tags[begin])) ++end;
    std::sort(tags.begin() + begin, tags.begin() + end);
    begin = end;
  }
  for (const std::string& tag : tags) sorted += tag;
  return sorted;
}
#else
std::string same_order_within_patterns(const std::string& page) { return page; }
#endif

// Runs picindex in `folder` and expects a whole page, exit status 0 and no
// output.
void expect_page(const scratch_folder& folder, const std::string& page,
                 const run_options& options = {}) {
  const run_result run = run_picindex(folder.path(), options);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(same_order_within_patterns(page_in(folder)),
            same_order_within_patterns(page));
}

#ifdef _WIN32
constexpr bool posix = false;
#else
constexpr bool posix = true;
#endif

TEST(EndToEnd, PagesOfFolders) {
  const struct {
    const char* what;
    std::vector<std::string> files;
    std::vector<std::string> folders;
    std::vector<std::string> links;
    bool everywhere = true;  // false: names that only POSIX allows
  } cases[] = {
      {"no entries", {}, {}, {}},
      {"no pictures", {"notes.txt", "x.png", "jpg", "a.jpg.txt", "index.html"}, {"sub"}, {}},
      {"one picture", {"a.jpg"}, {}, {"a.jpg"}},
      {"patterns in order, each sorted",
       {"c.bmp", "b.gif", "a.jpeg", "z.jpg", "B.JPG", "a.GIF", "Y.Jpeg", "m.png"},
       {},
       {"B.JPG", "z.jpg", "a.jpeg", "Y.Jpeg", "a.GIF", "b.gif", "c.bmp"}},
      {"folded order, ties in byte order",
       {"b.jpg", "a_b.jpg", "B.jpg", "ab.jpg", "a.jpg", "A.jpg"},
       {},
       {"A.jpg", "a.jpg", "ab.jpg", "a_b.jpg", "B.jpg", "b.jpg"},
       posix},  // Windows keeps A.jpg and a.jpg as one file
      {"folders and hidden entries named like pictures",
       {".hidden.gif", ".jpg"},
       {"album.gif", "sub.jpg"},
       {".jpg", "sub.jpg", ".hidden.gif", "album.gif"}},
      {"names with bytes a link cannot hold raw",
       {"Party #3.jpg", "my%20photo.jpg", "100%.jpg", " lead.gif", "photo:1.bmp",
        "why?.jpg", "back\\slash.jpg", "say \"hi\".jpg", "tab\t.gif",
        "line\nbreak.gif", "%s%n.jpeg", "\" onerror=\"alert(1).jpg"},
       {},
       {"%22 onerror=%22alert(1).jpg", "100%25.jpg", "back%5Cslash.jpg",
        "my%2520photo.jpg", "Party %233.jpg", "say %22hi%22.jpg", "why%3F.jpg",
        "%25s%25n.jpeg", "%20lead.gif", "line%0Abreak.gif", "tab%09.gif",
        "photo%3A1.bmp"},
       posix},
      {"names with bytes a link cannot hold raw, as Windows allows them",
       {"Party #3.jpg", "my%20photo.jpg", "100%.jpg", " lead.gif", "%s%n.jpeg"},
       {},
       {"100%25.jpg", "my%2520photo.jpg", "Party %233.jpg", "%25s%25n.jpeg", "%20lead.gif"}},
      {"names kept as they are, and bytes outside ASCII",
       {"Tom & Jerry's <b>.jpg", "R&D.jpg", "caf\xc3\xa9.jpg", "\xe5\x86\x99\xe7\x9c\x9f.gif",
        "-rf.jpg", "a  b .bmp", "\xe9t\xe9.jpg", "a&amp;b.gif"},
       {},
       {"-rf.jpg", "caf%C3%A9.jpg", "R&D.jpg", "Tom & Jerry's <b>.jpg", "%E9t%E9.jpg",
        "a%26amp;b.gif", "%E5%86%99%E7%9C%9F.gif", "a  b .bmp"},
       posix},
      {"names kept as they are, as Windows allows them",
       {"Tom & Jerry's (1).jpg", "-rf.jpg", "a  b .bmp", "it's 100%.gif"},
       {},
       {"-rf.jpg", "Tom & Jerry's (1).jpg", "it's 100%25.gif", "a  b .bmp"}},
      {"names from several scripts, the same links on every system",
       {"caf\xc3\xa9.jpg", "\xc3\x85ngstr\xc3\xb6m.JPG", "\xe6\x97\xa5\xe6\x9c\xac.gif",
        "emoji\xf0\x9f\x98\x80.gif", "\xd0\x9f\xd1\x80\xd0\xb8.bmp", "plain.jpg"},
       {},
       {"caf%C3%A9.jpg", "plain.jpg", "%C3%85ngstr%C3%B6m.JPG", "emoji%F0%9F%98%80.gif",
        "%E6%97%A5%E6%9C%AC.gif", "%D0%9F%D1%80%D0%B8.bmp"}},
  };
  for (const auto& c : cases) {
    if (!c.everywhere && !posix) continue;
    SCOPED_TRACE(c.what);
    scratch_folder folder;
    for (const std::string& name : c.files) folder.add_file(name, "picture");
    for (const std::string& name : c.folders) fs::create_directory(folder.path() / name);
    expect_page(folder, page_of(c.links));
    if (c.links.empty()) {
      EXPECT_EQ(page_in(folder).size(), 25u);
    }
  }
}

// A folder of many pictures, enough for every kind of step of the POSIX
// search's sort: the page is that of a plain sort all the same.
TEST(EndToEnd, APageOfManyPicturesIsInOrder) {
  // Wine takes minutes over so many files, and the Windows search has no
  // sort of its own to test.
  if (!posix) GTEST_SKIP() << "the POSIX search's sort";
  static const char* const beginnings[] = {"IMG_", "img_", "2026-12-13 beach "};
  static const char* const kinds[] = {".jpg", ".JPG", ".jpg", ".gif"};
  scratch_folder folder;
  std::vector<std::string> by_kind[2];  // *.jpg, *.gif
  for (int i = 0; i < 40000; ++i) {
    const std::string name =
        beginnings[i % 3] + std::to_string(7919 * i % 100003) + kinds[i / 3 % 4];
    folder.add_file(name);
    by_kind[i / 3 % 4 == 3 ? 1 : 0].push_back(name);
  }
  // Letters folded to upper case, then plain bytes.
  const auto before = [](const std::string& a, const std::string& b) {
    const auto folded = [](std::string s) {
      for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return s;
    };
    return std::make_tuple(folded(a), a) < std::make_tuple(folded(b), b);
  };
  std::vector<std::string> links;
  for (std::vector<std::string>& names : by_kind) {
    std::sort(names.begin(), names.end(), before);
    links.insert(links.end(), names.begin(), names.end());
  }
  ASSERT_GT(by_kind[0].size(), 16384u);
  expect_page(folder, page_of(links));
}

TEST(EndToEnd, ArgumentsChangeNothing) {
  scratch_folder folder;
  folder.add_file("a.jpg");
  folder.add_file("b.png");
  const std::string page = page_of({"a.jpg"});
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--help"}, {"--version"}, {"*.png"}, {"-o", "x.htm"},
        {"sub", "%s%s%n"}}) {
    SCOPED_TRACE(args[0]);
    run_options options;
    options.args = args;
    expect_page(folder, page, options);
    EXPECT_FALSE(fs::exists(folder.path() / "x.htm"));
  }
}

TEST(EndToEnd, AnOldPageIsReplacedWhole) {
  scratch_folder folder;
  folder.add_file("index.htm", std::string(20000, 'o'));
  folder.add_file("a.jpg");
  expect_page(folder, page_of({"a.jpg"}));
  expect_page(folder, page_of({"a.jpg"}));  // the second run, the same page
}

// Names that make a page of exactly `size` bytes.
std::vector<std::string> names_for_page_of(std::size_t size) {
  std::vector<std::string> names;
  std::size_t left = size - head.size();
  for (int i = 0; left > 0; ++i) {
    const std::size_t tag = left >= 2 * 62 ? 62 : left;  // 12 bytes + the name
    const std::string number = std::to_string(10000 + i);  // sorts as made
    names.push_back("p" + number + std::string(tag - 12 - 10, 'x') + ".jpg");
    left -= tag;
  }
  return names;
}

TEST(EndToEnd, PagesAroundAndBeyondTheBufferAreWhole) {
  for (std::size_t size : {4095u, 4096u, 4097u, 8192u, 8193u, 40000u}) {
    SCOPED_TRACE(size);
    scratch_folder folder;
    const std::vector<std::string> names = names_for_page_of(size);
    for (const std::string& name : names) folder.add_file(name);
    expect_page(folder, page_of(names));
    EXPECT_EQ(page_in(folder).size(), size);
  }
}

TEST(EndToEnd, APageThatCannotBeCreatedIsAFailure) {
  scratch_folder folder;
  folder.add_file("a.jpg");
  fs::create_directory(folder.path() / "index.htm");
  const run_result run = run_picindex(folder.path());
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_TRUE(fs::is_directory(folder.path() / "index.htm"));
}

#ifndef _WIN32

// Permissions bind only a user who is not root: these runs drop root. As the
// tests may run as the folders' owner instead, the owner is denied too.
TEST(EndToEnd, FoldersAndPagesWithoutWriteAccessAreFailures) {
  run_options unprivileged;
  unprivileged.unprivileged = true;

  scratch_folder open_folder;  // first, that such a run works at all
  open_folder.add_file("a.jpg");
  fs::permissions(open_folder.path(), fs::perms::all);
  expect_page(open_folder, page_of({"a.jpg"}), unprivileged);

  scratch_folder locked;
  locked.add_file("a.jpg");
  fs::permissions(locked.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                     fs::perms::group_read | fs::perms::group_exec |
                                     fs::perms::others_read | fs::perms::others_exec);
  run_result run = run_picindex(locked.path(), unprivileged);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_FALSE(fs::exists(locked.path() / "index.htm"));

  scratch_folder read_only_page;
  read_only_page.add_file("a.jpg");
  read_only_page.add_file("index.htm", "the old page");
  fs::permissions(read_only_page.path(), fs::perms::all);
  fs::permissions(read_only_page.path() / "index.htm",
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  run = run_picindex(read_only_page.path(), unprivileged);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(page_in(read_only_page), "the old page");
}

// Root is bound by no permission: it replaces a read-only page in a folder
// that is not writable, and that is a success.
TEST(EndToEnd, RootReplacesAReadOnlyPageInAReadOnlyFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "only root ignores permissions";
  scratch_folder folder;
  folder.add_file("a.jpg");
  folder.add_file("index.htm", "the old page");
  const fs::perms read_only =
      fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;
  fs::permissions(folder.path() / "index.htm", read_only);
  fs::permissions(folder.path(), read_only | fs::perms::owner_exec |
                                     fs::perms::group_exec | fs::perms::others_exec);
  expect_page(folder, page_of({"a.jpg"}));
  fs::permissions(folder.path(), fs::perms::owner_all);  // for its removal
}

// /dev/full accepts the file's opening and fails every write that reaches it.
TEST(EndToEnd, APageOnAFullDiskIsAFailure) {
  for (int pictures : {0, 3, 1000}) {
    SCOPED_TRACE(pictures);
    scratch_folder folder;
    for (int i = 0; i < pictures; ++i) folder.add_file("p" + std::to_string(i) + ".gif");
    fs::create_symlink("/dev/full", folder.path() / "index.htm");
    const run_result run = run_picindex(folder.path());
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, "");
  }
}

// With the file size limited to N bytes, only a page of at most N bytes is a
// success, and then it is whole. A failed run leaves a beginning of the new
// page, never the older one: the page is emptied as it is created.
TEST(EndToEnd, AFileSizeLimitBelowThePageIsAFailure) {
  const struct {
    const char* what;
    std::vector<std::string> names;
    std::vector<std::string> links;
    std::vector<long long> limits;  // empty: every limit from 0 to the page's size + 1
  } cases[] = {
      {"small page", {"a.jpg", "b#.gif", "c.bmp"}, {"a.jpg", "b%23.gif", "c.bmp"}, {}},
      {"page of exactly one buffer", names_for_page_of(4096), names_for_page_of(4096),
       {0, 4095, 4096, 4097}},
      {"page one byte past two buffers", names_for_page_of(8193), names_for_page_of(8193),
       {4096, 8191, 8192, 8193, 8194}},
      {"page of several buffers", names_for_page_of(14000), names_for_page_of(14000),
       {0, 1, 24, 25, 26, 4095, 4096, 4097, 8191, 8192, 8193, 12288, 13999, 14000,
        14001, 1 << 20}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    scratch_folder folder;
    for (const std::string& name : c.names) folder.add_file(name);
    const std::string page = page_of(c.links);
    expect_page(folder, page);
    std::vector<long long> limits = c.limits;
    if (limits.empty())
      for (long long n = 0; n <= static_cast<long long>(page.size()) + 1; ++n) limits.push_back(n);
    for (long long limit : limits) {
      SCOPED_TRACE("limit " + std::to_string(limit));
      folder.add_file("index.htm", "an older page");
      run_options limited;
      limited.file_size_limit = limit;
      const run_result run = run_picindex(folder.path(), limited);
      EXPECT_EQ(run.output, "");
      EXPECT_EQ(run.signal, 0) << "the write beyond the limit must fail as a write";
      if (limit < static_cast<long long>(page.size())) {
        EXPECT_EQ(run.status, 1);
        const std::string written = page_in(folder);
        EXPECT_EQ(written, page.substr(0, written.size())) << "not a beginning of the page";
      } else {
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(page_in(folder), page);
      }
    }
  }
}

// index.htm a FIFO (written into, as the page would be) whose reader stops
// after a few bytes: the writes that follow fail, and the run ends with 1,
// not by SIGPIPE. A reader that takes it all gets the whole page, with 0.
TEST(EndToEnd, APageIntoAPipeWhoseReaderLeavesIsAFailure) {
  scratch_folder folder;
  // Beyond what the reader takes and a pipe of 64 KiB holds besides.
  const std::vector<std::string> names = names_for_page_of(400000);
  for (const std::string& name : names) folder.add_file(name);
  const std::string page = page_of(names);
  const fs::path fifo = folder.path() / "index.htm";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::size_t wanted : {std::size_t{10}, std::size_t{100000}, page.size() + 1}) {
    SCOPED_TRACE("the reader takes " + std::to_string(wanted) + " bytes");
    std::string got;
    std::atomic<bool> done{false};
    std::thread reader([&] {
      const int pipe_end = open(fifo.c_str(), O_RDONLY);  // waits for a writer
      char buffer[4096];
      ssize_t n = 1;
      while (got.size() < wanted && n > 0) {
        n = read(pipe_end, buffer, std::min(sizeof buffer, wanted - got.size()));
        if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
      }
      close(pipe_end);
      done = true;
    });
    const run_result run = run_picindex(folder.path());
    // Should picindex have ended without opening the pipe, the reader still
    // waits for a writer: one that writes nothing lets it go.
    while (!done) {
      const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
      if (writer >= 0) close(writer);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    reader.join();
    EXPECT_EQ(run.signal, 0) << "a write into a pipe without a reader must fail as a write";
    EXPECT_EQ(run.output, "");
    EXPECT_EQ(got, page.substr(0, got.size()));
    if (wanted > page.size()) {
      EXPECT_EQ(run.status, 0);
      EXPECT_EQ(got, page);
    } else {
      EXPECT_EQ(run.status, 1);
    }
  }
}

// Running out of memory or descriptors leaves pictures out; such a run must
// fail, never pass for a whole page.

// The page of a folder of `names` as the POSIX search orders it, said
// plainly: the pictures of each pattern in the plain order, linked as the
// page writer links them.
std::string plainly_ordered_page(const std::vector<std::string>& names) {
  std::string page = head;
  for (const char* tail : {".jpg", ".jpeg", ".gif", ".bmp"}) {
    std::vector<std::string> pictures;
    for (const std::string& name : names) {
      if (name.size() > std::strlen(tail) && lower_tail(name) == tail) pictures.push_back(name);
    }
    std::sort(pictures.begin(), pictures.end(), plainly_before);
    for (const std::string& name : pictures) {
      std::vector<char> link(3 * name.size() + 1);
      encode_link(name.c_str(), name.size(), link.data());
      page += "<img src=\"" + std::string(link.data()) + "\">";
    }
  }
  return page;
}

// Names of many scripts, each unique: case pairs, characters beyond U+FFFF,
// and bytes that are not UTF-8, among pictures and other files.
std::vector<std::string> names_of_many_scripts(std::size_t count) {
  static const char* const pieces[] = {
      "a", "Z", "_", " ", "0", "\u00e9", "\u00c9", "\u00df", "\u00ff", "\u0178", "\u0131",
      "\u03c3", "\u03c2", "\u03a3", "\u0416", "\u0436", "\u05d0", "\u0e44", "\u65e5",
      "\uac00", "\uff03", "\U0001F600", "\U0001D11E", "\xff", "\x80", "\xe9", "\xed\xa0\xbd",
      "\u0250", "\u2c6f", "\u10d0", "\uab70"};
  static const char* const tails[] = {".jpg", ".JPG", ".jpeg", ".gif", ".bmp", ".txt"};
  std::mt19937 chance(20261213);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name;
    for (std::size_t n = 1 + chance() % 6; n > 0; --n) name += pieces[chance() % std::size(pieces)];
    names.push_back(name + " " + std::to_string(i) + tails[i % std::size(tails)]);
  }
  return names;
}

// Address-space limits from just enough for picindex to start up to enough
// for the whole page, over folders of a hundred thousand entries or more:
// every run either writes the whole page, in order, with 0 or ends with 1.
// Names of every kind: ASCII, whose order bytes are their bytes; many
// scripts, whose kind is told as they are read; and two pictures beyond
// ASCII among 199 998 other files, whatever moment their reading comes.
TEST(EndToEnd, RunningOutOfMemoryIsAFailure) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer needs more address space than any limit here";
#endif
  std::vector<std::string> camera, few_among_many = {"\u4e2d.jpg", "\U0001F600abcde.jpg"};
  for (int i = 0; i < 200000; ++i) {
    static const char* const kinds[] = {".jpg", ".gif", ".JPG", ".txt", ".bmp", ".jpeg"};
    camera.push_back("IMG_" + std::to_string(1000000 + i * 7 % 200000) + kinds[i % 6]);
    if (i >= 2) few_among_many.push_back("notes " + std::to_string(i) + ".txt");
  }
  const struct {
    const char* what;
    std::vector<std::string> names;
  } folders[] = {
      {"camera names", camera},
      {"names of many scripts", names_of_many_scripts(100000)},
      {"two pictures beyond ASCII among many files", few_among_many},
  };
  EXPECT_EQ(plainly_ordered_page(few_among_many),
            page_of({"%E4%B8%AD.jpg", "%F0%9F%98%80abcde.jpg"}));

  constexpr long long mib = 1 << 20;
  run_options limited;
  scratch_folder empty;
  long long start = 1 * mib;  // the least on which picindex starts at all
  for (;; start += mib) {
    ASSERT_LT(start, 256 * mib) << "picindex does not start at all";
    limited.address_space_limit = start;
    if (run_picindex(empty.path(), limited).status == 0) break;
  }
  for (const auto& f : folders) {
    SCOPED_TRACE(f.what);
    scratch_folder folder;
    for (const std::string& name : f.names) std::ofstream(folder.path() / name);
    const std::string page = plainly_ordered_page(f.names);
    expect_page(folder, page);

    // No program holds the names of these folders in 1 MiB: if a run
    // passes with that limit, the system takes the limit and does not apply
    // it (as qemu-user does), and the sweep would tell nothing.
    limited.address_space_limit = 1 * mib;
    fs::remove(folder.path() / "index.htm");
    if (run_picindex(folder.path(), limited).status == 0 && page_in(folder) == page)
      GTEST_SKIP() << "this system takes RLIMIT_AS and does not apply it: a run in 1 MiB "
                      "wrote a page of " << page.size() << " bytes";

    int failures = 0;
    int passed_in_a_row = 0;
    bool passed = false;
    for (long long limit = start; limit < start + 128 * mib && passed_in_a_row < 4;
         limit += mib) {
      SCOPED_TRACE("address space limit " + std::to_string(limit / 1024) + " KiB");
      limited.address_space_limit = limit;
      fs::remove(folder.path() / "index.htm");
      const run_result run = run_picindex(folder.path(), limited);
      EXPECT_EQ(run.output, "");
      if (run.status == 0) {
        const std::string written = page_in(folder);
        EXPECT_TRUE(written == page) << "a run that passed wrote " << written.size()
                                     << " bytes of a page of " << page.size();
        passed = true;
        ++passed_in_a_row;
      } else {
        EXPECT_EQ(run.status, 1);
        EXPECT_FALSE(passed) << "a larger limit failed after a smaller one passed";
        ++failures;
      }
    }
    EXPECT_GT(failures, 0) << "no limit was low enough to make the run fail";
    EXPECT_TRUE(passed) << "no limit was high enough for the whole page";
  }
}

// The sort's stack does not grow with what the names share: pictures whose
// names tie for up to the longest name the folder's file system takes, in
// ASCII, in a script of two-byte letters with their case, and in characters
// beyond U+FFFF, sort under a stack of 256 KiB.
TEST(EndToEnd, NamesThatTieLongSortOnASmallStack) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's frames are larger than any program's";
#endif
  scratch_folder folder;
  const long longest = pathconf(folder.path().c_str(), _PC_NAME_MAX);
  ASSERT_GT(longest, 100);
  std::vector<std::string> names;
  for (const char* letter : {"a", "\u0436", "\u0416", "\U0001F600"}) {
    for (std::string name = letter; name.size() + 4 <= static_cast<std::size_t>(longest);
         name += letter) {
      names.push_back(name + ".jpg");
      folder.add_file(names.back());
    }
  }
  run_options small_stack;
  small_stack.stack_limit = 256 << 10;
  expect_page(folder, plainly_ordered_page(names), small_stack);
}

// Descriptor limits (below 4 the program cannot even be loaded): 4 lets the
// page open but not the folder, 5 is enough.
TEST(EndToEnd, RunningOutOfDescriptorsIsAFailure) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizers' own checks at exit need descriptors of their own";
#endif
  scratch_folder folder;
  for (const char* name : {"a.jpg", "b.gif", "c.bmp"}) folder.add_file(name);
  const std::string page = page_of({"a.jpg", "b.gif", "c.bmp"});
  for (const auto& [limit, status] : {std::pair{4, 1}, {5, 0}, {64, 0}}) {
    SCOPED_TRACE("open files limit " + std::to_string(limit));
    run_options limited;
    limited.open_files_limit = limit;
    fs::remove(folder.path() / "index.htm");
    const run_result run = run_picindex(folder.path(), limited);
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.output, "");
    if (status == 0) {
      EXPECT_EQ(page_in(folder), page);
    }
  }
}

// A folder whose reading fails once begun (an I/O error midway, or
// EOVERFLOW at once, as a 32-bit program without large-file support meets on
// ext4) would give a page that misses pictures and looks whole: the run
// fails. The real program, with a readdir preloaded that fails on cue.
TEST(EndToEnd, AFolderReadingThatFailsMidwayIsAFailure) {
#ifndef PICINDEX_READDIR_FAILS
  GTEST_SKIP() << "a statically linked program takes no preloaded library";
#else
  scratch_folder folder;
  std::vector<std::string> names;
  for (int i = 10; i < 40; ++i) {
    names.push_back("IMG_" + std::to_string(i) + ".jpg");
    folder.add_file(names.back());
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (const auto& [after, error, status] :
       {std::tuple{"0", EOVERFLOW, 1}, {"0", EIO, 1}, {"12", EIO, 1}, {"1000", EIO, 0}}) {
    SCOPED_TRACE(std::string("fails after ") + after + " entries with " + std::strerror(error));
    run_options failing;
    failing.environment = {
        std::string("LD_PRELOAD=") + PICINDEX_READDIR_FAILS,
        std::string("PICINDEX_READDIR_FAILS_AFTER=") + after,
        "PICINDEX_READDIR_ERROR=" + std::to_string(error),
        // The sanitizers' runtime lets another library come first.
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
    fs::remove(folder.path() / "index.htm");
    const run_result run = run_picindex(folder.path(), failing);
    EXPECT_EQ(run.status, status);
    EXPECT_EQ(run.output, "");
    if (status == 0) {
      EXPECT_EQ(page_in(folder), page_of(names));
    }
  }
#endif
}

// However the folder lists its entries, the page is the same: that of the
// plain order. Names of many scripts, runs that many names share (a series'
// title in capitals and in small letters, bytes that are not UTF-8, emoji),
// case variants of one name, and camera names, in folders listed in random
// orders by a readdir preloaded into the program.
TEST(EndToEnd, TheOrderOfTheListingChangesNothing) {
#ifndef PICINDEX_READDIR_SHUFFLED
  GTEST_SKIP() << "a statically linked program takes no preloaded library";
#else
  std::vector<std::string> names = names_of_many_scripts(3000);
  for (int i = 0; i < 3000; ++i) {
    static const char* const runs[] = {"\u041b\u0435\u0442\u043d\u0438\u0439 ",
                                       "\u041b\u0415\u0422\u041d\u0418\u0419 ",
                                       "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9",
                                       "\U0001F600\U0001F600\U0001F600", "IMG_"};
    names.push_back(runs[i % 5] + std::to_string(i * 7 % 3000) + (i % 7 == 0 ? ".JPG" : ".jpg"));
  }
  for (int i = 0; i < 256; ++i) {
    std::string name = "picturesofsummer.gif";
    for (int k = 0; k < 8; ++k)
      if (i >> k & 1) name[k] = static_cast<char>(name[k] - 'a' + 'A');
    names.push_back(name);
  }
  scratch_folder folder;
  for (const std::string& name : names) folder.add_file(name);
  const std::string page = plainly_ordered_page(names);
  const char* asan = std::getenv("ASAN_OPTIONS");
  for (int seed = 1; seed <= 5; ++seed) {
    SCOPED_TRACE("listed in the order of seed " + std::to_string(seed));
    run_options listed;
    listed.environment = {
        std::string("LD_PRELOAD=") + PICINDEX_READDIR_SHUFFLED,
        "PICINDEX_READDIR_SEED=" + std::to_string(seed),
        std::string("ASAN_OPTIONS=") + (asan != nullptr ? asan : "") + ":verify_asan_link_order=0"};
    fs::remove(folder.path() / "index.htm");
    const run_result run = run_picindex(folder.path(), listed);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.output, "");
    EXPECT_TRUE(page_in(folder) == page) << "the page differs from the plain order's";
  }
#endif
}

// A folder whose names take more than 4 GiB: 16 800 000 names of 255 bytes
// (made by a readdir preloaded into the program), the last a picture. A
// 64-bit program lists it whole, given the memory; a 32-bit one cannot hold
// the names and ends with 1.
TEST(EndToEnd, NamesOfMoreThanFourGibibytesAreListed) {
#if !defined(PICINDEX_READDIR_MANY)
  GTEST_SKIP() << "a statically linked program takes no preloaded library";
#elif defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer would copy the names' 4 GiB at every growth";
#else
  constexpr long many = 16800000;
  // What the system can give, the page cache it would let go included.
  long long available_kib = 0;
  std::ifstream meminfo("/proc/meminfo");
  for (std::string field; meminfo >> field;) {
    if (field == "MemAvailable:") {
      meminfo >> available_kib;
      break;
    }
  }
  if (available_kib < (10LL << 20))
    GTEST_SKIP() << "the names need 4.3 GB of memory and the machine has "
                 << (available_kib >> 10) << " MiB available";
  scratch_folder folder;
  const std::vector<std::string> own = {"a.jpg", "b.gif"};
  for (const std::string& name : own) folder.add_file(name);
  std::string last = std::to_string(many - 1);
  last = std::string(8 - last.size(), '0') + last + std::string(243, 'x') + ".jpg";
  run_options with_many;
  with_many.environment = {std::string("LD_PRELOAD=") + PICINDEX_READDIR_MANY,
                           "PICINDEX_READDIR_MANY=" + std::to_string(many)};
  const run_result run = run_picindex(folder.path(), with_many);
  EXPECT_EQ(run.output, "");
  if (sizeof(void*) < 8) {
    EXPECT_EQ(run.status, 1);
  } else {
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(page_in(folder), page_of({last, "a.jpg", "b.gif"}));
  }
#endif
}

// An empty folder and one that cannot be read for want of permission have
// no pictures: that is no failure.
TEST(EndToEnd, AFolderThatCannotBeReadHasNoPictures) {
  run_options unprivileged;
  unprivileged.unprivileged = true;
  scratch_folder folder;
  folder.add_file("a.jpg");
  // Anyone may write and enter, but not read the entries.
  fs::permissions(folder.path(), fs::perms::owner_write | fs::perms::owner_exec |
                                     fs::perms::group_write | fs::perms::group_exec |
                                     fs::perms::others_write | fs::perms::others_exec);
  const run_result run = run_picindex(folder.path(), unprivileged);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.output, "");
  EXPECT_EQ(page_in(folder), head);
}

// Another process adds and removes pictures while picindex runs again and
// again: every run succeeds, and every page is whole tags, in pattern order,
// each naming a picture that was there at some time during the run.
TEST(EndToEnd, AFolderThatChangesDuringTheRunGivesWholePages) {
  static const char* const kinds[] = {".jpg", ".JPG", ".jpeg", ".gif", ".bmp", ".png"};
  const auto pattern_of = [](const std::string& name) {
    const std::string tail = lower_tail(name);
    return tail == ".jpg" ? 0 : tail == ".jpeg" ? 1 : tail == ".gif" ? 2 : 3;
  };
  scratch_folder folder;
  std::set<std::string> pictures;
  for (int i = 0; i < 20000; ++i) {
    const std::string name = "IMG_" + std::to_string(100000 + i) + kinds[i % 6];
    folder.add_file(name);
    if (i % 6 != 5) pictures.insert(name);
  }
  std::set<std::string> changing;
  for (int i = 0; i < 300; ++i) changing.insert("new " + std::to_string(i) + kinds[i % 5]);

  std::atomic<bool> stop{false};
  std::thread changer([&] {
    for (unsigned round = 0; !stop; ++round) {
      for (const std::string& name : changing) {
        if (stop) break;
        if (round % 2 == 0) {
          folder.add_file(name);
        } else {
          fs::remove(folder.path() / name);
        }
      }
    }
  });
  for (int run = 0; run < 25; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const run_result result = run_picindex(folder.path());
    ASSERT_EQ(result.status, 0);
    ASSERT_EQ(result.output, "");
    const std::string page = page_in(folder);
    ASSERT_EQ(page.compare(0, head.size(), head), 0);
    std::size_t at = head.size();
    std::size_t seen = 0;
    int last_pattern = 0;
    while (at < page.size()) {
      ASSERT_EQ(page.compare(at, 10, "<img src=\""), 0) << "at byte " << at;
      const std::size_t end = page.find("\">", at + 10);
      ASSERT_NE(end, std::string::npos) << "a cut tag at byte " << at;
      const std::string name = page.substr(at + 10, end - at - 10);
      ASSERT_TRUE(pictures.count(name) || changing.count(name)) << name;
      ASSERT_GE(pattern_of(name), last_pattern) << name;
      last_pattern = pattern_of(name);
      seen += pictures.count(name);
      at = end + 2;
    }
    EXPECT_EQ(seen, pictures.size()) << "a picture that stayed is missing";
  }
  stop = true;
  changer.join();
}

#endif  // _WIN32

}  // namespace
