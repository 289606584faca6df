#include "platform/name_order.h"

#include "platform/name_block.h"
#include "platform/name_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

namespace {

// The order, said plainly: names with ASCII letters made upper case compared
// as unsigned bytes, then the names themselves.
bool plainly_before(const std::string& a, const std::string& b) {
  const auto upper = [](std::string s) {
    for (char& c : s)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return std::basic_string<unsigned char>(s.begin(), s.end());
  };
  const auto x = upper(a), y = upper(b);
  if (x != y) return x < y;
  return std::basic_string<unsigned char>(a.begin(), a.end()) <
         std::basic_string<unsigned char>(b.begin(), b.end());
}

// How many leading bytes all the names share, folded.
std::size_t shared_prefix(const std::vector<std::string>& names) {
  std::size_t common = names.empty() ? 0 : names[0].size();
  for (const std::string& name : names) {
    std::size_t same = 0;
    while (same < common && same < name.size() &&
           fold(static_cast<unsigned char>(name[same])) ==
               fold(static_cast<unsigned char>(names[0][same])))
      ++same;
    common = same;
  }
  return common;
}

// The names through sort_names, from a block laid out as the search keeps
// it, with keys from `depth` on: 0, or where the names first differ.
std::vector<std::string> sorted(const std::vector<std::string>& names, bool past_prefix = false) {
  const std::size_t depth = past_prefix ? shared_prefix(names) : 0;
  std::vector<unsigned char> block;
  std::vector<name_record> records;
  for (const std::string& name : names) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    records.push_back(
        name_record_of(bytes, name.size(), static_cast<std::uint32_t>(block.size()), depth));
    const std::size_t at = block.size();
    block.resize(at + name_record_size(name.size()));
    put_name(block.data() + at, name.data(), name.size());
  }
  block.resize(block.size() + 16);  // keys may be read past the last name
  sort_names(records.data(), records.size(), block.data(), depth);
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
      {"camera names",
       [](auto& byte, auto&) {
         std::string s = "IMG_";
         for (int i = 0; i < 7; ++i) s += byte('0', '9');
         return s + (byte(0, 1) == 1 ? ".JPG" : ".jpg");
       }},
  };
  for (const auto& kind : kinds) {
    SCOPED_TRACE(kind.what);
    for (std::size_t size : {2u, 23u, 24u, 25u, 300u, 5000u}) {
      std::vector<std::string> names;
      for (std::size_t i = 0; i < size; ++i) names.push_back(kind.make(byte, count));
      const std::vector<std::string> expected = plainly_sorted(names);
      ASSERT_EQ(sorted(names), expected) << size << " names";
      ASSERT_EQ(sorted(names, true), expected) << size << " names, keyed past their prefix";
    }
  }
}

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
