#include "platform/name_pattern.h"

#include <gtest/gtest.h>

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
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.pattern) + " / " + c.name);
    EXPECT_EQ(name_matches(c.pattern, c.name), c.matches);
  }
}

}  // namespace
