#include "platform/found_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The names the system's search may report for "*.jpg", among them those
// that only an 8.3 alias made match.
TEST(FoundName, OnlyOwnNamesThatMatchAreTaken) {
  const struct {
    const char16_t* long_name;
    const char* taken;  // null: left out
  } cases[] = {
      {u"plain.jpg", "plain.jpg"},
      {u"PHOTO.JPG", "PHOTO.JPG"},
      {u"caf\u00e9.Jpg", "caf\xc3\xa9.Jpg"},
      {u"\u65e5\u672c\u8a9e.jpg", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.jpg"},
      {u"a\xD83D.jpg", "a\xed\xa0\xbd.jpg"},  // not valid UTF-16: kept distinct
      {u"notes.jpgx", nullptr},   // alias NOTES~1.JPG
      {u"clip.jpgv", nullptr},    // alias CLIP~1.JPG
      {u"archive.jpg.zip", nullptr},
      {u"x.gif", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.taken != nullptr ? c.taken : "left out");
    search_entry entry;
    const found_name what = take_found_name(c.long_name, "*.jpg", &entry);
    EXPECT_EQ(what, c.taken != nullptr ? found_name::taken : found_name::passed_over);
    if (what == found_name::taken && c.taken != nullptr) {
      EXPECT_STREQ(entry.name, c.taken);
    }
  }
}

// A name that does not fit is no name to pass over: the search fails on it,
// whether it matches or not, as the POSIX search fails its reading.
TEST(FoundName, TheLongestNameOfEitherSystemFits) {
  search_entry entry;
  // A Windows name has at most 259 UTF-16 units.
  const std::u16string windows_longest = std::u16string(255, u'\u65e5') + u".jpg";
  ASSERT_EQ(take_found_name(windows_longest.c_str(), "*.jpg", &entry), found_name::taken);
  EXPECT_EQ(std::string(entry.name).size(), 255u * 3 + 4);
  for (const char16_t* tail : {u".jpg", u".txt"}) {
    const std::u16string beyond = std::u16string(400, u'\u65e5') + tail;
    EXPECT_EQ(take_found_name(beyond.c_str(), "*.jpg", &entry), found_name::too_long);
  }
}

}  // namespace
