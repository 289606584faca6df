#include "platform/name_order.h"

#include "platform/name_block.h"
#include "platform/name_pattern.h"
#include "platform/upper_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "block_of_names.h"
#include "plain_order.h"

namespace {

// A name's kind says whether its order bytes are its bytes or line up with
// them; where they do, its keys, taken from any depth the quick way, are
// those read from its start.
TEST(NameOrder, KindsAndTheKeysOfEachKind) {
  const struct {
    const char* name;
    name_kind kind;
  } cases[] = {
      {"IMG_0001.JPG", name_kind::plain},
      // Characters that are their own upper case: without case, in
      // capitals, or left alone by NTFS's table.
      {"\u6771\u4eac \u0131 \u017f \u00df \u03c2 \uffe9 \u00c9clair.jpg", name_kind::plain},
      {"\u023a\u2c6f.jpg", name_kind::plain},  // capitals whose small letters change width
      // Small letters whose capitals came after NTFS's table: Georgian,
      // Cherokee, Latin, Cyrillic, Greek.
      {"\u10d0\u10e5 \uab70 \u0261 \u0525 \u03f3.jpg", name_kind::plain},
      {"\u00e9t\u00e9 \u041c\u043e\u0441\u043a\u0432\u0430.jpg", name_kind::aligned},
      {"\u6771\u4eac \u00e9.jpg", name_kind::aligned},
      {"a\u0250.jpg", name_kind::other},          // its capital takes three bytes
      {"\u2c65.jpg", name_kind::other},           // and this one's two
      {"\U0001F600.jpg", name_kind::other},       // two units, six order bytes
      {"caf\xe9.jpg", name_kind::other},          // not UTF-8
      {"\xed\xa0\xbd.jpg", name_kind::other},     // a surrogate in UTF-8
      {"\xc3", name_kind::other},                 // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<unsigned char> block = block_of({c.name});
    const unsigned char* bytes = name_at(block.data(), 0).bytes;
    const std::size_t length = std::strlen(c.name);
    EXPECT_EQ(kind_of(bytes, length), c.kind);
    for (std::size_t depth = 0; depth <= length + 8; ++depth) {
      EXPECT_EQ(name_record_of(bytes, length, c.kind, 0, depth).key,
                name_record_of(bytes, length, name_kind::other, 0, depth).key)
          << "from " << depth;
      // And the next eight, read on from where the record left off.
      const name_record record = name_record_of(bytes, length, c.kind, 0, depth);
      EXPECT_EQ(name_record_from(bytes, length, c.kind, 0, record.resume).key,
                name_record_of(bytes, length, name_kind::other, 0, depth + 8).key)
          << "from " << depth << " on";
    }
  }
}

// kind_of, on names made of the bytes where UTF-8 goes wrong, against the
// kind said plainly: when every character is valid UTF-8 below U+10000 and
// upper-cased into as many bytes, plain when each is ASCII or its own upper
// case, else aligned; otherwise other.
TEST(NameOrder, KindsOfRandomBytes) {
  const unsigned char bytes[] = {'a', 'z', '.', 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                 0xC2, 0xC3, 0xC8, 0xC9, 0xCA, 0xD1, 0xDF, 0xE0, 0xE1, 0xE2, 0xED,
                                 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  const auto plain_kind = [](const std::string& name) {
    const std::u16string units = units_of(name, false), upper = units_of(name);
    const auto width = [](char16_t unit) { return unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3; };
    name_kind kind = name_kind::plain;
    for (std::size_t k = 0; k < units.size(); ++k) {
      if ((units[k] >= 0xD800 && units[k] <= 0xDFFF) || width(units[k]) != width(upper[k]))
        return name_kind::other;
      if (units[k] >= 0x80 && upper[k] != units[k]) kind = name_kind::aligned;
    }
    return kind;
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
  for (int kind = 0; kind < 3; ++kind) EXPECT_GT(seen[kind], 200) << "kind " << kind;
}
// A name's kind told after the name read before it, taking over what that
// one's kind says of the bytes the two begin with, is its own kind: whatever
// the two share, at their start, their end or inside a character.
TEST(NameOrder, KindAfterTheNameBeforeIsItsOwnKind) {
  const auto kind_after_of = [](const std::string& name, const std::string& before) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(before.data());
    const name_kinding known = kind_from(bytes, before.size(), 0, 0);
    return kind_after(reinterpret_cast<const unsigned char*>(name.data()), name.size(),
                      block_name{bytes, before.size(), 0, known.kind}, known)
        .kind;
  };
  const auto own_kind = [](const std::string& name) {
    return kind_of(reinterpret_cast<const unsigned char*>(name.data()), name.size());
  };
  // The same ASCII start, but bytes of a character of the one before.
  const struct {
    const char* name;
    const char* before;
  } cases[] = {
      {"ab\xa9\u00e9\u00e9\u00e9.jpg", "a\u00e9\u00e9\u00e9\u00e9.jpg"},
      {"a\xb8\xad\u4e2d\u6587.jpg", "\u4e2d\u4e2d\u6587.jpg"},
      {"ab\u4e2d\u6587\u5b57.jpg", "\u00e9\u4e2d\u6587\u5b57.jpg"},
      {"Photo \u0416\u0436 1.jpg", "Photo \u0416\u0436 2.jpg"},
      {"\u4e2d\u6587 \u0436.jpg", "\u4e2d\u6587 \u4e2d.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(kind_after_of(c.name, c.before), own_kind(c.name));
  }
  // And random names of pieces of every kind, after names that share their
  // start or their end with them.
  const char* const pieces[] = {"a", "B", ".", "\u00e9", "\u00c9", "\u4e2d", "\u0436",
                                "\u0250", "\U0001F600", "\xa9", "\xb8\xad", "\xc3", "\xe4\xb8"};
  std::mt19937 chance(20261213);
  const auto random_name = [&] {
    std::string name;
    for (std::size_t n = 1 + chance() % 6; n > 0; --n) name += pieces[chance() % std::size(pieces)];
    return name;
  };
  for (int round = 0; round < 50000; ++round) {
    const std::string name = random_name();
    const std::size_t cut = chance() % (name.size() + 1);
    for (const std::string& before :
         {name.substr(0, cut) + random_name(), random_name() + name.substr(cut)}) {
      ASSERT_EQ(kind_after_of(name, before), own_kind(name))
          << ::testing::PrintToString(name) << " after " << ::testing::PrintToString(before);
    }
  }
}

}  // namespace
