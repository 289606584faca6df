#include "page_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/directory_search.h"
#include "test_support.h"

namespace {

// Each test runs in a scratch folder of its own and leaves no page open.
class PageWriterTest : public ::testing::Test {
 protected:
  PageWriterTest() : cwd_(folder_.path()) {}
  ~PageWriterTest() override {
    if (page_stream != nullptr) close_page();
  }
  std::string page() const { return read_file(folder_.path() / "index.htm"); }

  scratch_folder folder_;
  working_directory cwd_;
};

std::string tag(const std::string& link) { return "<img src=\"" + link + "\">"; }

TEST_F(PageWriterTest, PageIsHeadThenTagsBackToBack) {
  page_stream = open_page();
  ASSERT_NE(page_stream, nullptr);
  ASSERT_EQ(write_page_head(), 0);
  ASSERT_EQ(write_image_tag("a.jpg"), 0);
  ASSERT_EQ(write_image_tag("b c.gif"), 0);
  ASSERT_EQ(close_page(), 0);
  EXPECT_EQ(page_stream, nullptr);
  EXPECT_EQ(page(),
            "<html><head></head><body><img src=\"a.jpg\"><img src=\"b c.gif\">");
  EXPECT_EQ(tag("a.jpg").size(), 17u);
}

TEST_F(PageWriterTest, OpeningEmptiesAnExistingPage) {
  folder_.add_file("index.htm", std::string(10000, 'x'));
  ASSERT_NE(page_stream = open_page(), nullptr);
  ASSERT_EQ(write_page_head(), 0);
  ASSERT_EQ(close_page(), 0);
  EXPECT_EQ(page(), page_head);
  EXPECT_EQ(std::string(page_head).size(), 25u);
}

// The link is the name, with only the bytes a browser would misread escaped.
TEST_F(PageWriterTest, TagCarriesTheNameAsABrowserReadsIt) {
  const struct {
    const char* name;
    const char* link;
  } cases[] = {
      {"a.jpg", "a.jpg"},
      {"Party #3.jpg", "Party %233.jpg"},
      {"my%20photo.jpg", "my%2520photo.jpg"},
      {"%aF.jpg", "%25aF.jpg"},
      {"%%41.jpg", "%25%2541.jpg"},
      {"100%.jpg", "100%25.jpg"},
      {"50% off.jpg", "50%25 off.jpg"},
      {"50%x1.jpg", "50%25x1.jpg"},
      {"%4.jpg", "%254.jpg"},
      {"%zz.jpg", "%25zz.jpg"},
      {"ends%", "ends%25"},
      {"%", "%25"},
      {"%s%n%d.jpg", "%25s%25n%25d.jpg"},
      {"say \"cheese\".jpg", "say %22cheese%22.jpg"},
      {"\" onerror=\"alert(1).jpg", "%22 onerror=%22alert(1).jpg"},
      {"photo:1.jpg", "photo%3A1.jpg"},
      {"why?.jpg", "why%3F.jpg"},
      {"back\\slash.jpg", "back%5Cslash.jpg"},
      {"tab\there.jpg", "tab%09here.jpg"},
      {"new\nline.jpg", "new%0Aline.jpg"},
      {"\x01.jpg", "%01.jpg"},
      {"\x1f.jpg", "%1F.jpg"},
      {" lead.jpg", "%20lead.jpg"},
      {"  two.jpg", "%20 two.jpg"},
      {"mid dle .jpg", "mid dle .jpg"},
      {"Tom & Jerry's <b>.jpg", "Tom & Jerry's <b>.jpg"},
      {"R&D.jpg", "R&D.jpg"},
      {"a&amp;b.jpg", "a%26amp;b.jpg"},
      {"&lt;&gt;.jpg", "%26lt;%26gt;.jpg"},
      {"&nosuchname;.jpg", "%26nosuchname;.jpg"},
      {"30&deg.jpg", "30%26deg.jpg"},
      {"Art&copy", "Art%26copy"},
      {"&amp5.jpg", "&amp5.jpg"},
      {"&amp=1.jpg", "&amp=1.jpg"},
      {"&notes.jpg", "&notes.jpg"},
      {"&not.jpg", "%26not.jpg"},
      {"&;.jpg", "&;.jpg"},
      {"&&.jpg", "&&.jpg"},
      {"x&#35;y.jpg", "x&%2335;y.jpg"},
      {"\x7f.jpg", "%7F.jpg"},
      // A letter and '|' is read as a drive ("C:") in a file:// link.
      {"C|.jpg", "C%7C.jpg"},
      {"c|d|.jpg", "c%7Cd%7C.jpg"},
      {"ab|.jpg", "ab%7C.jpg"},
      {"-x.jpg", "-x.jpg"},
      {".hidden.jpg", ".hidden.jpg"},
      // Bytes outside ASCII, on every system and UTF-8 or not, so that the
      // link does not depend on the character set a browser guesses for the
      // page (Windows hands names over in UTF-8).
      {"caf\xc3\xa9.jpg", "caf%C3%A9.jpg"},
      {"\xe5\x86\x99\xe7\x9c\x9f.gif", "%E5%86%99%E7%9C%9F.gif"},
      {"\xf0\x9f\x98\x80 x.jpg", "%F0%9F%98%80 x.jpg"},
      {"\xe9t\xe9.jpg", "%E9t%E9.jpg"},  // Latin-1 or code page 1252
      {"\x80\xff", "%80%FF"},
      {"\xed\xa0\xbd.jpg", "%ED%A0%BD.jpg"},  // a lone surrogate from Windows
      {"\xe9#\xc3\xa9 .jpg", "%E9%23%C3%A9 .jpg"},
      // Longer names, whose plain runs are taken eight bytes at a time: each
      // kind of byte at the edges of those eight.
      {"1234567#12345678.jpg", "1234567%2312345678.jpg"},
      {"12345678%2345678.jpg", "12345678%252345678.jpg"},
      {"12345678123456\x1f" "8.jpg", "12345678123456%1F8.jpg"},
      {"1234567812345678\xc3\xa9.jpg", "1234567812345678%C3%A9.jpg"},
      {" 2345678 2345678 .jpg", "%202345678 2345678 .jpg"},
      {"12345678&amp;5678.jpg", "12345678%26amp;5678.jpg"},
      {"1234567&2345678?.jpg", "1234567&2345678%3F.jpg"},
      {"abcdefgh:jklmnop\\qrstuvw\".jpg", "abcdefgh%3Ajklmnop%5Cqrstuvw%22.jpg"},
      {"1234567|12345678\x7f.jpg", "1234567%7C12345678%7F.jpg"},
  };
  ASSERT_NE(page_stream = open_page(), nullptr);
  std::string expected;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(write_image_tag(c.name), 0);
    expected += tag(c.link);

    char link[3 * 64 + 1];
    ASSERT_LT(std::string(c.name).size(), 64u);
    EXPECT_EQ(encode_link(c.name, std::strlen(c.name), link), std::string(c.link).size());
    EXPECT_STREQ(link, c.link);
  }
  ASSERT_EQ(close_page(), 0);
  EXPECT_EQ(page(), expected);
}

TEST_F(PageWriterTest, LongNamesAreWrittenWhole) {
  const std::string longest(255 - 4, 'n');
  const std::string windows_longest(259 - 4, 'w');
  std::string utf8_longest, utf8_longest_link;  // 255 UTF-16 units, 765 bytes
  for (int i = 0; i < 255; ++i) {
    utf8_longest += "\xe6\x97\xa5";
    utf8_longest_link += "%E6%97%A5";
  }
  // Longer than any search yields: the tag takes memory of its own.
  const std::string escaped_beyond(longest_name + 100, '#');
  std::string escaped_link;
  for (std::size_t i = 0; i < escaped_beyond.size(); ++i) escaped_link += "%23";

  ASSERT_NE(page_stream = open_page(), nullptr);
  ASSERT_EQ(write_image_tag((longest + ".jpg").c_str()), 0);
  ASSERT_EQ(write_image_tag((windows_longest + ".bmp").c_str()), 0);
  ASSERT_EQ(write_image_tag(("#" + windows_longest.substr(1) + ".gif").c_str()), 0);
  ASSERT_EQ(write_image_tag(utf8_longest.c_str()), 0);
  ASSERT_EQ(write_image_tag(escaped_beyond.c_str()), 0);
  ASSERT_EQ(close_page(), 0);
  EXPECT_EQ(page(), tag(longest + ".jpg") + tag(windows_longest + ".bmp") +
                        tag("%23" + windows_longest.substr(1) + ".gif") +
                        tag(utf8_longest_link) + tag(escaped_link));
  EXPECT_EQ(tag(windows_longest + ".bmp").size(), 271u);
}

TEST_F(PageWriterTest, NothingIsWrittenWithoutAnOpenPage) {
  ASSERT_EQ(page_stream, nullptr);
  EXPECT_EQ(write_page_head(), 1);
  EXPECT_EQ(write_image_tag("a.jpg"), 1);
  EXPECT_EQ(close_page(), 1);
  EXPECT_TRUE(fs::is_empty(folder_.path()));
}

TEST_F(PageWriterTest, AFailedWriteIsReported) {
  folder_.add_file("index.htm", "old");
  page_stream = std::fopen("index.htm", "r");  // takes no writes
  ASSERT_NE(page_stream, nullptr);
  EXPECT_EQ(write_page_head(), 1);
#ifndef _WIN32  // Windows' C runtime may buffer them and fail as it writes out
  EXPECT_EQ(write_image_tag("a.jpg"), 1);
  EXPECT_EQ(write_image_tag("a#.jpg"), 1);
#else
  write_image_tag("a.jpg");
#endif
  EXPECT_EQ(close_page(), 1);
  EXPECT_EQ(page(), "old");
}

#ifndef _WIN32
// /dev/full takes every write and fails when it reaches the device, as a full
// disk does.
TEST_F(PageWriterTest, AFullDiskFailsTheWriteThatFlushes) {
  fs::create_symlink("/dev/full", folder_.path() / "index.htm");
  ASSERT_NE(page_stream = open_page(), nullptr);
  ASSERT_EQ(write_page_head(), 0);  // only buffered
  int status = 0;
  int tags = 0;
  while (status == 0 && tags < 1000) {
    status = write_image_tag("IMG_0001.jpg");
    ++tags;
  }
  EXPECT_EQ(status, 1);
  EXPECT_LT(tags * 24 + 25, 4096 + 2 * 24) << "the buffer holds 4096 bytes";
  EXPECT_GT(tags * 24 + 25, 4096 - 24);
  close_page();
}

TEST_F(PageWriterTest, ClosingReportsAPageThatNeverReachedTheDisk) {
  fs::create_symlink("/dev/full", folder_.path() / "index.htm");
  ASSERT_NE(page_stream = open_page(), nullptr);
  ASSERT_EQ(write_page_head(), 0);
  ASSERT_EQ(write_image_tag("a.jpg"), 0);
  EXPECT_EQ(close_page(), 1);
  EXPECT_EQ(page_stream, nullptr);
}
#endif

}  // namespace
