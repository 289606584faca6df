#include "platform/name_order.h"

#include "platform/name_block.h"
#include "platform/name_pattern.h"
#include "platform/upper_case.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <random>
#include <set>
#include <string>
#ifndef _WIN32
#include <thread>
#endif
#include <vector>

namespace {

// The order, said plainly: each name as UTF-16 units, each unit upper-cased
// by Unicode's simple mapping, a byte that is no part of valid UTF-8 as the
// unit U+DC00 + byte; those compared, then the names' plain bytes. (With
// `upper_cased` false, units_of gives the units as they are.)
std::u16string units_of(const std::string& name, bool upper_cased = true) {
  std::u16string units;
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(name[i]); };
  for (std::size_t i = 0; i < name.size();) {
    const unsigned lead = byte(i);
    const std::size_t size = lead < 0x80 ? 1 : lead >= 0xC2 && lead < 0xE0 ? 2
                           : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xF0 && lead < 0xF5 ? 4 : 0;
    unsigned code = size == 1 ? lead : size == 2 ? lead & 0x1F : size == 3 ? lead & 0x0F : lead & 7;
    bool valid = size != 0 && i + size <= name.size();
    for (std::size_t k = 1; valid && k < size; ++k) {
      valid = (byte(i + k) & 0xC0) == 0x80;
      code = code << 6 | (byte(i + k) & 0x3F);
    }
    const unsigned least[] = {0, 0, 0x80, 0x800, 0x10000};
    valid = valid && code >= least[size] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    if (!valid) {
      units += static_cast<char16_t>(0xDC00 + lead);
      ++i;
      continue;
    }
    if (code < 0x10000) {
      units += static_cast<char16_t>(upper_cased ? upper_case(code) : code);
    } else {
      units += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      units += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
    i += size;
  }
  return units;
}

bool plainly_before(const std::string& a, const std::string& b) {
  const std::u16string x = units_of(a), y = units_of(b);
  if (x != y) return x < y;
  return std::basic_string<unsigned char>(a.begin(), a.end()) <
         std::basic_string<unsigned char>(b.begin(), b.end());
}

// How many leading bytes all the names share, folded.
std::size_t shared_prefix(const std::vector<std::string>& names) {
  std::size_t common = names.empty() ? 0 : names[0].size();
  for (const std::string& name : names) {
    std::size_t same = 0;
    while (same < common && same < name.size() && static_cast<unsigned char>(name[same]) < 0x80 &&
           fold(static_cast<unsigned char>(name[same])) ==
               fold(static_cast<unsigned char>(names[0][same])))
      ++same;
    common = same;
  }
  return common;
}

// Lays `names` out in `*block` as the search keeps them, each with a record
// keyed from `depth` on.
void lay_out(const std::vector<std::string>& names, std::size_t depth,
             std::vector<unsigned char>* block, std::vector<name_record>* records) {
  for (const std::string& name : names) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    const name_kind kind = kind_of(bytes, name.size());
    records->push_back(name_record_of(bytes, name.size(), kind,
                                      static_cast<std::uint32_t>(block->size()), depth));
    const std::size_t at = block->size();
    block->resize(at + name_record_size(name.size(), kind));
    put_name(block->data() + at, name.data(), name.size(), kind);
  }
  block->resize(block->size() + 16);  // keys may be read past the last name
}

// The names through sort_names, from a block laid out as the search keeps
// it, with keys from `depth` on: 0, or where the names first differ.
std::vector<std::string> sorted(const std::vector<std::string>& names, bool past_prefix = false) {
  const std::size_t depth = past_prefix ? shared_prefix(names) : 0;
  std::vector<unsigned char> block;
  std::vector<name_record> records;
  lay_out(names, depth, &block, &records);
  // The same sort, told of the keys by a summary as the search tells it.
  std::vector<name_record> summarized = records;
  key_summary summary;
  summarize_keys(summarized.data(), summarized.size(), &summary);
  sort_names(summarized.data(), summarized.size(), block.data(), depth, nullptr, &summary);
  sort_names(records.data(), records.size(), block.data(), depth);
  for (std::size_t i = 0; i < records.size(); ++i)
    EXPECT_EQ(summarized[i].at, records[i].at) << "with a summary, record " << i;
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
// Unicode maps in one direction only, characters beyond U+FFFF before
// U+E000 to U+FFFF, bytes that are not UTF-8 among the surrogates.
TEST(NameOrder, TheWindowsOrderForEveryScript) {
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

TEST(NameOrder, SmallCasesInTheirOrder) {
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
TEST(NameOrder, RandomNamesSortAsAComparisonSortDoes) {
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
      {"names that all tie past the eight bytes of a key, or the twelve a record holds",
       [](auto& byte, auto& count) {
         // Eight or twelve bytes, then a byte that tells them apart; or more.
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
      ASSERT_EQ(sorted(names, true), expected) << size << " names, keyed past their prefix";
    }
  }
}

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

#ifndef _WIN32  // the Windows search does not sort; its win32 threads have no std::thread
// While a sort goes on, the records it says are in their places are those
// of the finished sort: another thread takes them as the POSIX search does,
// on its own or sorting the sort's last groups itself while it waits.
TEST(NameOrder, RecordsSaidToBeInPlaceAreThoseOfTheFinishedSort) {
  std::mt19937 chance(20261213);
  // Camera names, whose first radix step parts them evenly, and a mix whose
  // first step does not: camera names, dated names that tie long, and names
  // of another script.
  const struct {
    const char* what;
    std::vector<const char*> words;
  } kinds[] = {
      {"camera names", {"IMG_"}},
      {"a mix", {"IMG_", "img_", "2026-12-13 beach ", "2026-12-13 Beach ",
                 "\u041c\u043e\u0441\u043a\u0432\u0430 "}},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    std::vector<std::string> names;  // no two alike, as in a folder
    std::set<std::string> taken_names;
    while (names.size() < 60000) {
      const std::string name = kind.words[chance() % kind.words.size()] +
                               std::to_string(chance() % 1000000) + ".jpg";
      if (taken_names.insert(name).second) names.push_back(name);
    }
    std::vector<unsigned char> block;
    std::vector<name_record> unsorted;
    lay_out(names, 0, &block, &unsorted);
    std::vector<name_record> sorted_records = unsorted;
    sort_names(sorted_records.data(), sorted_records.size(), block.data(), 0);

    for (const bool helping : {false, true}) {
      SCOPED_TRACE(helping ? "helping" : "waiting");
      std::vector<name_record> records = unsorted;
      std::atomic<std::size_t> placed{0};
      sort_sharing sharing;
      std::thread sorter([&] {
        sort_names(records.data(), records.size(), block.data(), 0, &placed, nullptr, &sharing);
      });
      std::vector<std::uint32_t> taken;
      bool shrank = false;
      std::size_t last = 0;
      while (taken.size() < records.size() && !shrank) {
        const std::size_t now = placed.load(std::memory_order_acquire);
        shrank = now < last;
        last = now;
        while (taken.size() < now) taken.push_back(records[taken.size()].at);
        if (taken.size() >= sharing.helped_from) {
          while (taken.size() < records.size()) taken.push_back(records[taken.size()].at);
        } else if (!helping || !help_sort(&sharing)) {
          std::this_thread::yield();
        }
      }
      sorter.join();
      EXPECT_FALSE(shrank) << "the records in place only grow";
      EXPECT_TRUE(sharing.offered) << "the sort offered its groups";
      if (helping) {
        EXPECT_EQ(placed.load(), std::min(records.size(), sharing.helped_from));
      } else {
        EXPECT_EQ(placed.load(), records.size());
        EXPECT_EQ(sharing.helped_from, SIZE_MAX);
      }
      ASSERT_EQ(taken.size(), records.size());
      for (std::size_t i = 0; i < taken.size(); ++i)
        ASSERT_EQ(taken[i], sorted_records[i].at) << "record " << i;
    }
  }
}
#endif

TEST(NameOrder, NameComesBeforeIsThePlainOrder) {
  const char* const names[] = {"", "a", "A", "b", "B", "ab", "aB", "Ab", "a_", "A_", "[", "`",
                               "{", "~", "\x7f", "\x80", "\xff", "a\x01", "A\xff"};
  for (const char* a : names) {
    for (const char* b : names) {
      SCOPED_TRACE(std::string(a) + " / " + b);
      EXPECT_EQ(name_comes_before(reinterpret_cast<const unsigned char*>(a), std::strlen(a),
                                  reinterpret_cast<const unsigned char*>(b), std::strlen(b)),
                plainly_before(a, b));
    }
  }
}

}  // namespace
