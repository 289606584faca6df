#include "platform/name_pattern.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(NamePattern, StarTakesAnyRunAndLettersMatchInEitherCase) {
  const struct {
    const char* pattern;
    const char* name;
    bool matches;
  } cases[] = {
      {"*.jpg", "a.jpg", true},
      {"*.jpg", "PHOTO.JPG", true},
      {"*.jpg", ".jpg", true},
      {"*.jpg", "a.jpg.jpg", true},
      {"*.jpg", "a.jpgx", false},
      {"*.jpg", "notes.jpgx", false},   // Windows' 8.3 alias NOTES~1.JPG would match
      {"*.jpg", "photo.jpeg", false},   // (its alias PHOTO~1.JPE would not)
      {"*.jpg", "jpg", false},
      {"*.jpg", "", false},
      {"*.jpeg", "x.JpEg", true},
      {"*", "", true},
      {"*", "anything at all", true},
      {"", "", true},
      {"", "a", false},
      {"a*b*c", "aXbYc", true},
      {"a*b*c", "abcabc", true},
      {"a*b*c", "acb", false},
      {"**.gif", "x.gif", true},
      {"?.gif", "a.gif", false},        // only '*' is special
      {"[a].gif", "[a].gif", true},
      {"*.gif", "\xc3\xa9.GIF", true},
      {"\xc3\xa9*", "\xc3\x89.gif", false},  // no folding outside ASCII
      {"*.bmp", "x.b\xcd\x8fmp", false},
      // Names of eight bytes and more, which a tail tests at once.
      {"*.jpeg", "holiday photo.JPEG", true},
      {"*.gif", "12345678.gif", true},
      {"*.gif", "12345678.gifx", false},
      {"*.gif", "1234567\xc7if", false},  // 'G' | 0x80: the mask keeps the high bit
      {"*.gif", "abcdefg.g\x09f", false},  // 'I' ^ 0x40: a letter's case bit only
      {"*.jpg", "abcdefghijpg", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(name_matches(c.pattern, c.name), c.matches);
    // And the quick test of a tail, where the pattern is one.
    const auto* name = reinterpret_cast<const unsigned char*>(c.name);
    EXPECT_EQ(ends_with_tail(tail_of(c.pattern), name, std::strlen(c.name)), c.matches);
  }
}

}  // namespace
