// The index's lines sorted in bounded memory against a plain sort of the
// same lines held in memory: in one run, in runs merged at once, and in
// runs merged over several passes; labels that tie on their first sixteen
// bytes, differ in case only, or hold tabs, NULs and CP437 bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gobat/label_index_sort.h"
#include "support/temp_dir.h"

namespace pk::dos {
namespace {

using Labels = std::vector<std::pair<std::string, gobat::LabelLine>>;

// The index text as a plain sort makes it: every label with its offsets,
// by label as DOS compares names, then by place.
std::string sorted_in_memory(Labels labels) {
  std::stable_sort(labels.begin(), labels.end(),
                   [](const auto& a, const auto& b) { return gobat::compare_names(a.first, b.first) < 0; });
  std::string text;
  for (const auto& [label, line] : labels) {
    text += label + "\t" + std::to_string(line.start) + "\t" + std::to_string(line.next) + "\n";
  }
  return text;
}

std::string sorted_by_sorter(const Labels& labels, const std::string& scratch_dir, gobat::SortLimits limits) {
  gobat::IndexSorter sorter(scratch_dir, limits);
  for (const auto& [label, line] : labels) sorter.add(label, line);
  std::string text;
  sorter.write_sorted([&](std::string_view lines) {
    EXPECT_EQ(lines.back(), '\n');
    text += lines;
  });
  return text;
}

// Labels in the order of a file, each line after the one before.
Labels in_file_order(const std::vector<std::string>& names) {
  Labels labels;
  std::uint64_t at = 0;
  for (const std::string& name : names) {
    labels.push_back({name, {at, at + name.size() + 3}});
    at += name.size() + 3 + 17;
  }
  return labels;
}

std::vector<std::string> generated_names(std::size_t count, unsigned seed) {
  const std::vector<std::string> stems = {"dir", "DIR", "Dir", "projects-of-2026-", "PROJECTS-OF-2026-", "a", "",
                                          "node_modules", "M\x81LLER", "m\x81ller", std::string("nul\0", 4), "tab\t",
                                          std::string(gobat::kLongestIndexedLabel - 2, 'x')};
  std::mt19937 random(seed);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < count; ++i) {
    std::string name = stems[random() % stems.size()];
    const auto digits = random() % 4;
    for (unsigned d = 0; d < digits; ++d) name += static_cast<char>('0' + random() % 3);
    if (random() % 5 == 0) name += random() % 2 ? "z" : "Z";
    if (name.size() > gobat::kLongestIndexedLabel) name.resize(gobat::kLongestIndexedLabel);
    names.push_back(std::move(name));
  }
  return names;
}

TEST(IndexSorter, SortsAsAPlainSortInOneRunAndInMergedRuns) {
  test::TempDir scratch;
  const std::vector<std::pair<const char*, gobat::SortLimits>> limits = {
      {"one run", gobat::SortLimits{}},
      {"runs merged at once", gobat::SortLimits{16 * 1024, 1000}},
      {"runs merged over several passes", gobat::SortLimits{4 * 1024, 3}},
      {"the smallest runs, two merged at a time", gobat::SortLimits{1, 2}},
  };
  for (const unsigned seed : {1u, 2u, 3u}) {
    const Labels labels = in_file_order(generated_names(3000, seed));
    const std::string expected = sorted_in_memory(labels);
    for (const auto& [what, limit] : limits) {
      EXPECT_EQ(sorted_by_sorter(labels, scratch.str() + "/", limit), expected) << what << ", seed " << seed;
    }
  }
}

TEST(IndexSorter, OrdersLabelsThatTieOnTheirFirstSixteenBytes) {
  const std::vector<std::string> names = {
      "ABCDEFGHIJKLMNOPb", "abcdefghijklmnopA", "ABCDEFGHIJKLMNOP", "abcdefghijklmnop", "ABCDEFGHIJKLMNO",
      std::string("ABCDEFGHIJKLMNO\0", 16), std::string("ABCDEFGHIJKLMNOP\0", 17), "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
      "abcdefghijklmnopqrstuvwxy", "A", std::string("A\0", 2), "a", "", "\xff", "\x80", "[", "`", "{", "@"};
  test::TempDir scratch;
  const Labels labels = in_file_order(names);
  for (const gobat::SortLimits limit : {gobat::SortLimits{}, gobat::SortLimits{1, 2}}) {
    EXPECT_EQ(sorted_by_sorter(labels, scratch.str() + "/", limit), sorted_in_memory(labels));
  }
}

TEST(IndexSorter, KeepsItsRunsInTheTemporaryDirectoryWhenItsOwnTakesNone) {
  const Labels labels = in_file_order(generated_names(500, 4));
  EXPECT_EQ(sorted_by_sorter(labels, "/nonexistent/directory/", gobat::SortLimits{1024, 2}), sorted_in_memory(labels));
}

TEST(IndexSorter, WritesNothingForNoLabels) {
  EXPECT_EQ(sorted_by_sorter({}, "", gobat::SortLimits{}), "");
}

}  // namespace
}  // namespace pk::dos
