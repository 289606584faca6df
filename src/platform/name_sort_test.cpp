#include "platform/name_sort.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "block_of_names.h"
#include "plain_order.h"
#include "platform/name_pattern.h"

namespace {

// The names through sort_names, from a block laid out as the search keeps it.
std::vector<std::string> sorted(const std::vector<std::string>& names) {
  std::vector<std::uint32_t> at;
  const std::vector<unsigned char> block = block_of(names, &at);
  std::vector<name_record> records;
  for (std::uint32_t offset : at) records.push_back({0, offset});
  sort_names(records.data(), records.size(), block.data());
  std::vector<std::string> out;
  for (const name_record& r : records) {
    const block_name name = name_at(block.data(), r.at);
    out.emplace_back(reinterpret_cast<const char*>(name.bytes), name.length);
  }
  return out;
}

std::vector<std::string> plainly_sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end(), plainly_before);
  return names;
}

// Names in the order NTFS and Windows give them, whatever order they are
// made in: letters of every script without regard to case, case pairs that
// Unicode maps in one direction only, letters NTFS's table leaves alone,
// characters beyond U+FFFF before U+E000 to U+FFFF, bytes that are not UTF-8
// among the surrogates.
TEST(NameSort, TheWindowsOrderForEveryScript) {
  const std::vector<std::vector<std::string>> orders = {
      {"\u00e0y", "\u00c0z", "\u00e9a", "\u00c9b", "\u00c9clair"},
      {"\u03c9a", "\u03a9b", "\u03a9\u03bc\u03ad\u03b3\u03b1"},
      {"\u0436a", "\u0416b"},
      {"\U0001F600.jpg", "\ue000x.jpg", "\uff03x.jpg"},
      // ÿ and Ÿ are one letter; plain bytes order the two.
      {"\u00ff.jpg", "\u0178.jpg", "\u00ffa.jpg"},
      // ß has no one-letter upper case: it stays above every ASCII letter.
      {"ss.jpg", "t.jpg", "\u00df.jpg"},
      // As in NTFS's table, a letter is upper-cased only where lower-casing
      // undoes it: long s, dotless i and final sigma stay themselves.
      {"s", "sb", "\u017f", "\u017fa"},
      {"I.jpg", "i.jpg", "j.jpg", "\u0130.jpg", "\u0131.jpg"},
      {"\u03a3.jpg", "\u03c3.jpg", "\u03c4.jpg", "\u03c2.jpg"},
      {"\u00b5.jpg", "\u039c.jpg", "\u03bc.jpg"},  // the micro sign is not mu
      // Small letters whose capitals Unicode added after NTFS's table stay
      // themselves: Georgian U+10D0 comes before Hangul Jamo, Ethiopic,
      // Cherokee and the Georgian capitals, not among those capitals.
      {"\u10d0.jpg", "\u1100.jpg", "\u1200.jpg", "\u13a0.jpg", "\u1c90.jpg"},
      {"\u13a0.jpg", "\u1401.jpg", "\uab70.jpg"},  // Cherokee small letters
      {"\u0261.jpg", "\u0262.jpg", "\ua7ac.jpg"},  // script g
      {"\u0524.jpg", "\u0524a.jpg", "\u0525.jpg"},  // Cyrillic pe with descender
      {"\u037f.jpg", "\u0391.jpg", "\u03f3.jpg"},  // Greek yot
      // Bytes that are not UTF-8 (a surrogate written in UTF-8 among them)
      // are U+DC80 to U+DCFF: after pairs from U+D800 on, before U+E000.
      {"\U00010000.jpg", "\xc3.jpg", "\xe9t\xe9.jpg", "\xed\xa0\xbd.jpg", "\xff.jpg",
       "\ue000.jpg"},
  };
  for (const std::vector<std::string>& order : orders) {
    SCOPED_TRACE(order.front());
    std::vector<std::string> shuffled(order.rbegin(), order.rend());
    EXPECT_EQ(sorted(shuffled), order);
    EXPECT_EQ(plainly_sorted(shuffled), order);
  }
}

// Names that share a run of every length up to the longest name, of every
// kind, then part: the order stays right wherever the run ends, so one byte
// either side of every eight-byte step of the keys, in groups sorted by
// radix steps and by comparing. Each run is cut at every byte (a cut inside
// a character leaves bytes that are not UTF-8), and comes in two spellings
// whose order bytes are the same, so that plain bytes must decide.
TEST(NameSort, NamesThatShareARunOfAnyLength) {
  const struct {
    const char* what;
    std::string unit;     // repeated to make the run
    std::string swapped;  // the same order bytes, other bytes
  } runs[] = {
      {"ASCII", "aB", "Ab"},
      {"Chinese", "\u65e5\u672c", "\u65e5\u672c"},
      {"Cyrillic in either case", "\u0416\u0436", "\u0436\u0416"},
      {"emoji", "\U0001F600", "\U0001F600"},
      {"bytes that are not UTF-8", "\xe9", "\xe9"},
      {"letters whose capitals take other widths", "\u0250\u2c65", "\u2c6f\u023a"},
  };
  // Tails of every kind, and bytes that finish a character that the run
  // began, or make one of a byte that is not UTF-8 on its own.
  const std::vector<std::string> tails = {
      "",       "a",      "A",     "b",        "\u00e9",    "\u00c9",    "\U0001F600",
      "\xff",   "0",      " ",     "~",        "\x80",      "\xa5\x80",  "\x97\xa5",
      "\x9f\x98\x80", "\u65e5", "\u65e6", "\u65e5\U0001F600", "\u65e5\u00e9",
      // Three that tie for a key and more, then part: two plain
      // names inside a character, the third (not plain) further on.
      "\u65e5\u65e5\u65e5\u65e5\u65e5\u65e5\u65e5", "\u65e5\u65e5\u65e5\u65e5\u65e6",
      "\u65e5\u65e5\u65e5\u65e5\u65e5\u65e5\u65e5\U0001F600"};
  constexpr std::size_t longest = 250;
  for (const auto& run : runs) {
    SCOPED_TRACE(run.what);
    std::string unit, swapped;
    while (unit.size() < longest) unit += run.unit, swapped += run.swapped;
    for (std::size_t length = 0; length <= longest; ++length) {
      SCOPED_TRACE("a run of " + std::to_string(length) + " bytes");
      const std::string shared = unit.substr(0, length), other = swapped.substr(0, length);
      std::vector<std::string> few, many;
      for (const std::string& tail : tails) {
        few.push_back(shared + tail + ".jpg");
        few.push_back(other + tail + ".jpg");
      }
      many = few;
      for (int i = 0; i < 60; ++i) many.push_back(shared + std::to_string(i * 37 % 100) + ".jpg");
      // Each name in turn comes first, the one the others are held against.
      for (std::vector<std::string>* names : {&few, &many}) {
        std::sort(names->begin(), names->end());
        names->erase(std::unique(names->begin(), names->end()), names->end());
        std::rotate(names->begin(), names->begin() + length % names->size(), names->end());
      }
      ASSERT_EQ(sorted(few), plainly_sorted(few));
      ASSERT_EQ(sorted(many), plainly_sorted(many));
    }
  }
}

TEST(NameSort, SmallCasesInTheirOrder) {
  EXPECT_EQ(sorted({"b.jpg", "a_b.jpg", "B.jpg", "ab.jpg", "a.jpg", "A.jpg"}),
            (std::vector<std::string>{"A.jpg", "a.jpg", "ab.jpg", "a_b.jpg", "B.jpg", "b.jpg"}));
  EXPECT_EQ(sorted({"[", "a", "Z", "~", "\xc3\xa9", "_"}),
            (std::vector<std::string>{"a", "Z", "[", "_", "~", "\xc3\xa9"}));
  EXPECT_EQ(sorted({}), std::vector<std::string>{});
  EXPECT_EQ(sorted({"one"}), std::vector<std::string>{"one"});
}

// Random names against the plain comparison sort, in groups that reach each
// path of the radix sort: every byte value and length, long shared prefixes
// (keys taken again and again), names that tie after folding (many ways to
// write one name), and camera names.
TEST(NameSort, RandomNamesSortAsAComparisonSortDoes) {
  std::mt19937 chance(20261212);
  const auto byte = [&](int from, int to) {
    return static_cast<char>(std::uniform_int_distribution<int>(from, to)(chance));
  };
  const auto count = [&](int from, int to) {
    return static_cast<std::size_t>(std::uniform_int_distribution<int>(from, to)(chance));
  };
  const struct {
    const char* what;
    std::string (*make)(decltype(byte)&, decltype(count)&);
  } kinds[] = {
      {"any bytes, any length a search hands over",
       [](auto& byte, auto& count) {
         std::string s;
         for (std::size_t n = count(0, 3) == 0 ? count(256, 1024) : count(1, 255); n > 0; --n)
           s += byte(1, 255);
         return s;
       }},
      {"long shared prefixes, past 255 bytes too",
       [](auto& byte, auto& count) {
         std::string s(count(0, 3) == 0 ? count(240, 1000) : count(0, 240), 'p');
         for (std::size_t n = count(0, 12); n > 0; --n) s += byte('a', 'd');
         return s.empty() ? std::string("p") : s;
       }},
      {"ties after folding",
       [](auto& byte, auto& count) {
         std::string s = "Name.Jpg";
         for (char& c : s)
           if (byte(0, 1) == 1) c = static_cast<char>(c ^ 0x20 * ((c | 0x20) >= 'a' && (c | 0x20) <= 'z'));
         return s + std::string(count(0, 1), byte('a', 'b'));
       }},
      {"letters and their neighbours",
       [](auto& byte, auto& count) {
         std::string s;
         for (std::size_t n = count(1, 20); n > 0; --n) s += byte('@', '`');
         if (byte(0, 1) == 1) s += byte('a', 'z');
         return s;
       }},
      {"names that all tie past the eight bytes of a key, or two keys",
       [](auto& byte, auto& count) {
         // Eight or twelve bytes, then a byte that tells them apart; or more than sixteen.
         static const char* const starts[] = {"Holiday ", "Holiday 2026", "Holiday 2026 - day "};
         std::string s = starts[count(0, 2)];
         for (std::size_t n = count(1, 3); n > 0; --n) s += byte('0', '9');
         return s + (byte(0, 1) == 1 ? ".jpg" : ".JPG");
       }},
      {"dated names, with bytes the same in every key",
       [](auto& byte, auto& count) {
         std::string s = "20";
         s += byte('1', '2');
         s += byte('0', '9');
         s += '-';
         s += byte('0', '1');
         s += byte('0', '9');
         s += "-0";
         s += byte('1', '3');
         s += std::string(count(0, 2), ' ') + (byte(0, 1) == 1 ? "Beach" : "beach");
         return s + ".jpg";
       }},
      {"many scripts, case pairs, emoji and bytes that are not UTF-8",
       [](auto& byte, auto& count) {
         static const char* const pieces[] = {
             "a", "A", "z", "Z", "_", " ", ".", "0", "\u00e9", "\u00c9", "\u00df", "\u00ff",
             "\u0178", "\u017f", "\u0131", "\u0130", "\u03c3", "\u03c2", "\u03a3",
             "\u03c9", "\u0416", "\u0436", "\u05d0", "\u0e44", "\u65e5", "\u672c",
             "\uac00", "\ue000", "\uff03", "\uffe9", "\U0001F600", "\U00010000",
             "\xff", "\x80", "\xc3", "\xed\xa0\xbd", "\xe2\x82",
             // Case pairs whose two letters take two and three bytes.
             "\u0250", "\u2c6f", "\u2c65", "\u023a"};
         std::string s;
         for (std::size_t n = count(1, 10); n > 0; --n)
           s += pieces[static_cast<unsigned char>(byte(0, 40))];
         return s + (byte(0, 1) == 1 ? ".jpg" : "");
       }},
      {"words of other scripts that tie long, in either case",
       [](auto& byte, auto& count) {
         static const char* const words[] = {"\u041c\u043e\u0441\u043a\u0432\u0430",
                                             "\u041c\u041e\u0421\u041a\u0412\u0410",
                                             "\u6771\u4eac", "\u00c9clair", "\u00e9clair",
                                             "\u0250\u0250", "\u2c6f\u2c6f"};
         std::string s;
         for (std::size_t n = count(1, 6); n > 0; --n)
           s += std::string(words[static_cast<unsigned char>(byte(0, 6))]) + " ";
         return s + byte('0', '3') + (byte(0, 1) == 1 ? ".jpg" : "");
       }},
      {"camera names",
       [](auto& byte, auto&) {
         std::string s = "IMG_";
         for (int i = 0; i < 7; ++i) s += byte('0', '9');
         return s + (byte(0, 1) == 1 ? ".JPG" : ".jpg");
       }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    for (std::size_t size : {2u, 7u, 8u, 9u, 23u, 24u, 25u, 300u, 5000u}) {
      std::vector<std::string> names;
      for (std::size_t i = 0; i < size; ++i) names.push_back(kind.make(byte, count));
      const std::vector<std::string> expected = plainly_sorted(names);
      ASSERT_EQ(sorted(names), expected) << size << " names";
    }
  }
}

// Any two names, ASCII bytes around the letters, come in the plain order,
// as the sort compares names whose keys tie.
TEST(NameSort, EveryPairInThePlainOrder) {
  const char* const names[] = {"", "a", "A", "b", "B", "ab", "aB", "Ab", "a_", "A_", "[", "`",
                               "{", "~", "\x7f", "\x80", "\xff", "a\x01", "A\xff"};
  for (const char* a : names) {
    for (const char* b : names) {
      if (*a == '\0' || *b == '\0' || std::strcmp(a, b) == 0) continue;  // as in a folder
      SCOPED_TRACE(std::string(a) + " / " + b);
      EXPECT_EQ(sorted({a, b}), plainly_sorted({a, b}));
    }
  }
}

}  // namespace
