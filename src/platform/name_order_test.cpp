#include "platform/name_order.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "block_of_names.h"
#include "plain_order.h"

namespace {

// Each name's order bytes in a block of `names`, made one after another as a
// reading makes them, are those said plainly; a name whose order bytes are
// not its own bytes, letters upper-cased, holds them apart from its bytes or
// takes the first from its owner. (One whose order bytes are all its own
// may still take the first from an owner whose order bytes are not.)
void expect_order_bytes(const std::vector<std::string>& names) {
  std::vector<std::uint32_t> at;
  const std::vector<unsigned char> block = block_of(names, &at);
  for (std::size_t i = 0; i < names.size(); ++i) {
    const block_name name = name_at(block.data(), at[i]);
    const order_in_block order = order_bytes_in(name);
    const std::string expected = order_bytes_of(names[i]);
    ASSERT_EQ(order.bytes, expected) << ::testing::PrintToString(names[i]) << " after "
                                     << ::testing::PrintToString(i > 0 ? names[i - 1] : "");
    if (expected != folded(names[i])) {
      ASSERT_TRUE(order.made || name.head_length != 0) << ::testing::PrintToString(names[i]);
    }
  }
}

TEST(NameOrder, OrderBytesOfEveryKindOfName) {
  expect_order_bytes({
      "IMG_0001.JPG", "img_0001.jpg",
      // Characters that are their own upper case: without case, in
      // capitals, or left alone by NTFS's table.
      "\u6771\u4eac \u0131 \u017f \u00df \u03c2 \uffe9 \u00c9clair.jpg",
      "\u023a\u2c6f.jpg",  // capitals whose small letters change width
      // Small letters whose capitals came after NTFS's table: Georgian,
      // Cherokee, Latin, Cyrillic, Greek.
      "\u10d0\u10e5 \uab70 \u0261 \u0525 \u03f3.jpg",
      "\u00e9t\u00e9 \u041c\u043e\u0441\u043a\u0432\u0430.jpg",
      "\u6771\u4eac \u00e9.jpg",
      "a\u0250.jpg",        // its capital takes three bytes
      "\u2c65.jpg",         // and this one's two
      "\U0001F600.jpg",     // two units, six order bytes
      "caf\xe9.jpg",        // not UTF-8
      "\xed\xa0\xbd.jpg",   // a surrogate in UTF-8
      "\xc0\xaf.jpg",       // an overlong form
      "\xf4\x90\x80\x80",   // beyond U+10FFFF
      "\x80\xbf",           // continuation bytes alone
      "\xc3",               // cut short
  });
}

// Names of the bytes where UTF-8 goes wrong, one after another.
TEST(NameOrder, OrderBytesOfRandomBytes) {
  const unsigned char bytes[] = {'a', 'z', '.', 0x7F, 0x80, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1,
                                 0xC2, 0xC3, 0xC8, 0xC9, 0xCA, 0xD1, 0xDF, 0xE0, 0xE1, 0xE2, 0xED,
                                 0xEE, 0xEF, 0xF0, 0xF4, 0xF5, 0xFF};
  std::mt19937 chance(20261212);
  std::vector<std::string> names;
  for (int round = 0; round < 200000; ++round) {
    std::string name;
    for (std::size_t n = 1 + chance() % 6; n > 0; --n)
      name += static_cast<char>(bytes[chance() % sizeof bytes]);
    names.push_back(name);
  }
  expect_order_bytes(names);
}

// A name's order bytes are its own, whatever the names before it share with
// it and one another: at their start, their end, or inside a character; in
// a run of names that share more and more, then less; after an ASCII name.
TEST(NameOrder, OrderBytesAfterNamesThatBeginTheSame) {
  expect_order_bytes({"ab\xa9\u00e9\u00e9\u00e9.jpg", "a\u00e9\u00e9\u00e9\u00e9.jpg",
                      "a\xb8\xad\u4e2d\u6587.jpg", "\u4e2d\u4e2d\u6587.jpg",
                      "ab\u4e2d\u6587\u5b57.jpg", "\u00e9\u4e2d\u6587\u5b57.jpg",
                      "Photo \u0416\u0436 1.jpg", "Photo \u0416\u0436 2.jpg",
                      "Photo \u0416 2.jpg", "\u4e2d\u6587 \u0436.jpg", "\u4e2d\u6587 \u4e2d.jpg",
                      "\xe9\xe9\xe9\xe9 1.jpg", "\xe9\xe9\xe9\xe9 2.jpg", "\xe9\xe9\xe9 3.jpg",
                      "\xe9\xe9\xe9\xe9\xe9\xe9 4.jpg", "\xe9\xe9 4.jpg", "plain 1.jpg",
                      "plain \u00e9.jpg", "plain \u00e9 2.jpg"});
  const char* const pieces[] = {"a", "B", ".", "\u00e9", "\u00c9", "\u4e2d", "\u0436",
                                "\u0250", "\U0001F600", "\xa9", "\xb8\xad", "\xc3", "\xe4\xb8"};
  std::mt19937 chance(20261213);
  const auto random_name = [&] {
    std::string name;
    for (std::size_t n = 1 + chance() % 6; n > 0; --n) name += pieces[chance() % std::size(pieces)];
    return name;
  };
  std::vector<std::string> names = {random_name()};
  for (int round = 0; round < 100000; ++round) {
    const std::string& last = names.back();
    const std::size_t cut = chance() % (last.size() + 1);
    names.push_back(chance() % 4 == 0 ? random_name() + last.substr(cut)
                                      : last.substr(0, cut) + random_name());
  }
  expect_order_bytes(names);
}

// Series of names that share a title long enough to take its order bytes
// from the first of them (their owner), in every script: the title whole or
// cut at any byte, then tails of every kind; names that differ from the
// owner in case only; and other names between them.
TEST(NameOrder, OrderBytesOfSeriesThatTakeTheirTitlesFromAnOwner) {
  const char* const titles[] = {
      "Summer holiday in Lisbon",
      "\u041b\u0435\u0442\u043d\u0438\u0439 \u041e\u0442\u043f\u0443\u0441\u043a",
      "\u4e8c\u96f6\u4e8c\u516d\u5e74\u590f\u5929",
      "\u00c9t\u00e9 \u00e0 \u00c9vian-les-Bains",
      "\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9\xe9",
      "\U0001F600\U0001F600\U0001F600\U0001F600\U0001F600",
      "\u0250\u2c65\u0250\u2c65\u0250\u2c65\u0250\u2c65"};
  const char* const tails[] = {" 1.jpg", " \u00e9.jpg", "\u0436 2.jpg", "\xff", "\U0001F600", "",
                               "\x80", "\xa9 3", " \u4e2d"};
  std::mt19937 chance(20261214);
  std::vector<std::string> names;
  for (const std::string title : titles) {
    for (int round = 0; round < 400; ++round) {
      std::string name = title;
      if (round % 5 == 1) name = name.substr(0, chance() % (name.size() + 1));
      if (round % 7 == 2) name = folded(name);
      if (round % 11 == 3) names.push_back("between " + std::to_string(round));
      names.push_back(name + tails[chance() % std::size(tails)] + std::to_string(round));
    }
  }
  // In a series of its own, every name after the first takes the title
  // from the first, and holds order bytes only for what comes after it;
  // none when that is its own bytes (ASCII, or a script without case).
  // (Where a name parts from the first right after the title, its rest
  // begins with the title's last letter, in lower case.)
  const bool own_tail[] = {true, false, false, false, false, false, false, false, true};
  static_assert(std::size(own_tail) == std::size(tails));
  std::vector<std::string> series;
  for (int i = 0; i < 300; ++i)
    series.push_back(titles[1] + std::string(tails[i % std::size(tails)]) + std::to_string(i));
  std::vector<std::uint32_t> at;
  const std::vector<unsigned char> block = block_of(series, &at);
  for (std::size_t i = 1; i < series.size(); ++i) {
    const block_name name = name_at(block.data(), at[i]);
    const bool held_apart = name.order >= name.bytes + name.length;
    EXPECT_NE(name.head_length, 0u) << i;
    EXPECT_EQ(held_apart, !own_tail[i % std::size(tails)]) << i;
  }
  expect_order_bytes(series);
  expect_order_bytes(names);
}

}  // namespace
