#include "platform/utf8_from_utf16.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string utf8(const char16_t* wide, std::size_t capacity = 64) {
  char out[64];
  if (!utf8_from_utf16(wide, out, capacity)) return "<does not fit>";
  return out;
}

TEST(Utf8FromUtf16, EveryLengthOfSequenceAndBrokenPairs) {
  const struct {
    const char16_t* wide;
    const char* utf8;
  } cases[] = {
      {u"", ""},
      {u"plain.jpg", "plain.jpg"},
      {u"caf\u00e9.jpg", "caf\xc3\xa9.jpg"},                         // two bytes
      {u"\u00ff\u0100\u07ff\u0800", "\xc3\xbf\xc4\x80\xdf\xbf\xe0\xa0\x80"},
      {u"\u65e5\u672c\u8a9e.jpg", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e.jpg"},  // three
      {u"\uffff", "\xef\xbf\xbf"},
      {u"emoji\U0001F600.gif", "emoji\xf0\x9f\x98\x80.gif"},          // a pair: four
      {u"\U00010000\U0010FFFF", "\xf0\x90\x80\x80\xf4\x8f\xbf\xbf"},
      // Surrogates without their partner keep their own three bytes.
      {u"a\xD83D.jpg", "a\xed\xa0\xbd.jpg"},                             // high alone
      {u"a\xDE00.jpg", "a\xed\xb8\x80.jpg"},                             // low alone
      {u"\xDE00\xD83D", "\xed\xb8\x80\xed\xa0\xbd"},                     // the wrong way round
      {u"\xD83D\xD83D\xDE00", "\xed\xa0\xbd\xf0\x9f\x98\x80"},           // high, then a pair
      {u"\xD83D", "\xed\xa0\xbd"},                                       // at the very end
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.utf8);
    EXPECT_EQ(utf8(c.wide), c.utf8);
  }
}

TEST(Utf8FromUtf16, ANameThatDoesNotFitIsRefused) {
  EXPECT_EQ(utf8(u"abc", 4), "abc");
  EXPECT_EQ(utf8(u"abcd", 4), "<does not fit>");       // no room for the NUL
  EXPECT_EQ(utf8(u"ab\u00e9", 4), "<does not fit>");   // é takes two
  EXPECT_EQ(utf8(u"\U0001F600", 5), "\xf0\x9f\x98\x80");
  EXPECT_EQ(utf8(u"\U0001F600", 4), "<does not fit>");

  // The longest Windows name, 255 units of three bytes each, fits an entry.
  std::u16string longest(255, u'\u65e5');
  char out[766];
  EXPECT_TRUE(utf8_from_utf16(longest.c_str(), out, sizeof out));
  EXPECT_EQ(std::string(out).size(), 765u);
}

}  // namespace
