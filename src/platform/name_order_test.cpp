#include "platform/name_order.h"

#include "platform/name_block.h"
#include "platform/name_pattern.h"
#include "platform/upper_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "plain_order.h"

namespace {

// The lead bytes said to need a look at the upper case take in every
// character whose upper case is longer or shorter in UTF-8 than it is.
TEST(NameOrder, LeadBytesOfCharactersThatChangeWidth) {
  const auto size = [](unsigned code) { return code < 0x80 ? 1 : code < 0x800 ? 2 : 3; };
  const auto lead = [](unsigned code) {
    return code < 0x800 ? 0xC0 | code >> 6 : 0xE0 | code >> 12;
  };
  int changing = 0;
  for (unsigned code = 0x80; code < 0x10000; ++code) {
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    if (size(upper_case(code)) == size(code)) continue;
    ++changing;
    EXPECT_TRUE(upper_case_may_change_width(lead(code))) << std::hex << code;
  }
  EXPECT_GT(changing, 10);  // U+0250 and its kind; U+2C65 and U+2C66
  EXPECT_FALSE(upper_case_may_change_width(0xD0));  // Cyrillic
  EXPECT_FALSE(upper_case_may_change_width(0xCE));  // Greek
  EXPECT_FALSE(upper_case_may_change_width(0xC3));  // Latin-1
}

// A name's kind says whether its order bytes line up with its bytes; where
// they do, its keys, taken from any depth the quick way, are those read
// from its start.
TEST(NameOrder, KindsAndTheKeysOfEachKind) {
  const struct {
    const char* name;
    name_kind kind;
  } cases[] = {
      {"IMG_0001.JPG", name_kind::ascii},
      {"\u00e9t\u00e9 \u041c\u043e\u0441\u043a\u0432\u0430.jpg", name_kind::aligned},
      {"\u6771\u4eac \u0131 \u017f \u00df \u03c2 \uffe9.jpg", name_kind::aligned},
      {"\u023a\u2c6f.jpg", name_kind::aligned},  // capitals: themselves
      {"a\u0250.jpg", name_kind::other},          // its capital takes three bytes
      {"\u2c65.jpg", name_kind::other},           // and this one's two
      {"\U0001F600.jpg", name_kind::other},       // two units, six order bytes
      {"caf\xe9.jpg", name_kind::other},          // not UTF-8
      {"\xed\xa0\xbd.jpg", name_kind::other},     // a surrogate in UTF-8
      {"\xc3", name_kind::other},                 // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.name);
    const std::size_t length = std::strlen(c.name);
    EXPECT_EQ(kind_of(bytes, length), c.kind);
    for (std::size_t depth = 0; depth <= length + 8; ++depth) {
      EXPECT_EQ(name_record_of(bytes, length, c.kind, 0, depth).key,
                name_record_of(bytes, length, name_kind::other, 0, depth).key)
          << "from " << depth;
      EXPECT_EQ(name_record_of(bytes, length, c.kind, 0, depth).more,
                name_record_of(bytes, length, name_kind::other, 0, depth).more)
          << "from " << depth;
    }
  }
}

// kind_of, on names made of the bytes where UTF-8 goes wrong, against the
// kind said plainly: ascii when every byte is; aligned when every character
// is valid UTF-8 below U+10000 and upper-cased into as many bytes; else
// other.
TEST(NameOrder, KindsOfRandomBytes) {
  const unsigned char bytes[] = {'a', 'z', '.', 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                 0xC2, 0xC3, 0xC8, 0xC9, 0xCA, 0xDF, 0xE0, 0xE1, 0xE2, 0xED,
                                 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  const auto plain_kind = [](const std::string& name) {
    if (std::all_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
      return name_kind::ascii;
    const std::u16string units = units_of(name, false), upper = units_of(name);
    const auto width = [](char16_t unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; };
    for (std::size_t k = 0; k < units.size(); ++k) {
      if ((units[k] >= 0xD800 && units[k] <= 0xDFFF) || width(units[k]) != width(upper[k]))
        return name_kind::other;
    }
    return name_kind::aligned;
  };
  std::mt19937 chance(20261212);
  int seen[3] = {};
  for (int round = 0; round < 200000; ++round) {
    std::string name;
    const std::size_t length = 1 + chance() % 6;
    for (std::size_t i = 0; i < length; ++i)
      name += static_cast<char>(bytes[chance() % sizeof bytes]);
    const name_kind expected = plain_kind(name);
    ++seen[static_cast<int>(expected)];
    ASSERT_EQ(kind_of(reinterpret_cast<const unsigned char*>(name.data()), name.size()), expected)
        << ::testing::PrintToString(name);
  }
  for (int kind = 0; kind < 3; ++kind) EXPECT_GT(seen[kind], 1000) << "kind " << kind;
}


}  // namespace
