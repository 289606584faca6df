/*
 * Tests list_pattern against a fake directory search and a write_image_tag that records names and
 * can fail on request. Each table case sets what the fake yields, after how many entries its
 * search fails, and whether that failure counts as running out. It then checks the status, the
 * names written, that only "*.jpg" was searched, that opened and closed searches balance, and that
 * no step followed the end.
 */
#include "image_listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_directory_search.h"

// The page writer, replaced: it records the names and fails on request.
namespace {
std::vector<std::string> tags_written;
std::size_t failing_write = 0;  // 1-based; 0: no write fails
}  // namespace

// Linked in place of the page writer's own. It returns 1 without recording when this call is the
// failing_write'th, so failing_write 3 records two names and fails the third.
int write_image_tag(const char* name) {
  if (tags_written.size() + 1 == failing_write) return 1;
  tags_written.push_back(name);
  return 0;
}

namespace {

TEST(ImageListing, WritesWhatTheSearchYieldsUntilItEndsOrAWriteFails) {
  const std::vector<std::string> five = {"c.jpg", "a.jpg", "b b.jpg", "a.jpg",
                                         "d.jpg"};
  const struct {
    const char* what;
    std::vector<std::string> found;
    // ~0u lies beyond any list here, so that search never fails.
    std::size_t fails_after;    // the search fails after this many entries
    bool runs_out;              // that failure is for want of memory or descriptors
    std::size_t failing_write;  // 0: none
    int status;
    std::vector<std::string> written;
  } cases[] = {
      {"every entry, in the order given", five, ~0u, false, 0, 0, five},
      {"no match", {}, ~0u, false, 0, 0, {}},
      {"one match", {"x.jpg"}, ~0u, false, 0, 0, {"x.jpg"}},
      {"search fails midway", five, 2, false, 0, 0, {"c.jpg", "a.jpg"}},
      {"search fails at once", five, 0, false, 0, 0, {}},
      {"search runs out midway", five, 2, true, 0, 1, {"c.jpg", "a.jpg"}},
      {"search runs out at once", five, 0, true, 0, 1, {}},
      {"search that could run out ends", five, ~0u, true, 0, 0, five},
      {"first write fails", five, ~0u, false, 1, 1, {}},
      {"third write fails", five, ~0u, false, 3, 1, {"c.jpg", "a.jpg"}},
      {"last write fails", five, ~0u, false, 5, 1, {"c.jpg", "a.jpg", "b b.jpg", "a.jpg"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh fake for each case keeps the counts of earlier cases out of the checks below.
    fake = fake_folder();
    fake.matches["*.jpg"] = c.found;
    fake.fails_after = c.fails_after;
    fake.runs_out = c.runs_out;
    tags_written.clear();
    failing_write = c.failing_write;

    EXPECT_EQ(list_pattern("*.jpg"), c.status);
    EXPECT_EQ(tags_written, c.written);
    EXPECT_EQ(fake.patterns_searched, std::vector<std::string>{"*.jpg"});
    EXPECT_EQ(fake.searches_closed, fake.searches_open) << "search left open";
    EXPECT_EQ(fake.steps_after_end, 0);
  }
}

}  // namespace
