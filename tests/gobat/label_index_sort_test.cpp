// The index's lines sorted in bounded memory against a plain sort of the
// same lines held in memory: in one run, in runs merged at once, and in
// runs merged over several passes; labels that tie on their first sixteen
// bytes, differ in case only, or hold tabs, NULs and CP437 bytes.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "gobat/label_index_sort.h"
#include "process/side_by_side.h"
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
  for (const auto& part : sorter.sorted_parts(1)) {
    sorter.write_part(part, [&](std::string_view lines) {
      EXPECT_EQ(lines.back(), '\n');
      text += lines;
    });
  }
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

using NamedLimits = std::vector<std::pair<const char*, gobat::SortLimits>>;

// The limits of a sort in one run (named as the test names it), then of
// runs merged at once and over several passes, then any others.
NamedLimits one_run_and_merged(const char* one_run, const NamedLimits& others = {}) {
  NamedLimits limits = {{one_run, gobat::SortLimits{}},
                        {"runs merged at once", gobat::SortLimits{16 * 1024, 1000}},
                        {"runs merged over several passes", gobat::SortLimits{4 * 1024, 3}}};
  limits.insert(limits.end(), others.begin(), others.end());
  return limits;
}

TEST(IndexSorter, SortsAsAPlainSortInOneRunAndInMergedRuns) {
  test::TempDir scratch;
  const NamedLimits limits =
      one_run_and_merged("one run", {{"the smallest runs, two merged at a time", gobat::SortLimits{1, 2}}});
  for (const unsigned seed : {1u, 2u, 3u}) {
    const Labels labels = in_file_order(generated_names(3000, seed));
    const std::string expected = sorted_in_memory(labels);
    for (const auto& [what, limit] : limits) {
      EXPECT_EQ(sorted_by_sorter(labels, scratch.str() + "/", limit), expected) << what << ", seed " << seed;
    }
  }
}

// The parts of the order, each written in a thread of its own; every part
// must hold lines, and a label's lines must all lie in one part.
std::vector<std::string> sorted_in_parts(const Labels& labels, const std::string& scratch_dir, gobat::SortLimits limits,
                                         std::size_t parts) {
  gobat::IndexSorter sorter(scratch_dir, limits);
  for (const auto& [label, line] : labels) sorter.add(label, line);
  const auto sorted = sorter.sorted_parts(parts);
  EXPECT_LE(sorted.size(), parts);
  std::vector<std::string> texts(sorted.size());
  std::vector<std::function<void()>> writes;
  for (std::size_t k = 0; k < sorted.size(); ++k)
    writes.push_back([&, k] { sorter.write_part(sorted[k], [&](std::string_view lines) { texts[k] += lines; }); });
  process::run_side_by_side(writes);
  return texts;
}

std::string label_of_line(std::string_view line) { return std::string(gobat::entry_of_index_line(line).label); }

TEST(IndexSorter, CutsItsOrderIntoPartsOfWholeLabels) {
  test::TempDir scratch;
  const NamedLimits limits = one_run_and_merged("one run in memory, sorted in parts");
  for (const unsigned seed : {5u, 6u}) {
    const Labels labels = in_file_order(generated_names(20000, seed));
    const std::string expected = sorted_in_memory(labels);
    for (const auto& [what, limit] : limits) {
      for (const std::size_t parts : {2u, 3u, 8u}) {
        const std::vector<std::string> texts = sorted_in_parts(labels, scratch.str() + "/", limit, parts);
        EXPECT_GE(texts.size(), 2u) << what << ", " << parts << " parts";
        std::string whole;
        for (std::size_t k = 0; k < texts.size(); ++k) {
          ASSERT_FALSE(texts[k].empty()) << what << ", part " << k;
          if (k > 0) {
            const std::string_view before = std::string_view(texts[k - 1]).substr(0, texts[k - 1].size() - 1);
            const std::string last = label_of_line(before.substr(before.rfind('\n') + 1));
            const std::string first = label_of_line(std::string_view(texts[k]).substr(0, texts[k].find('\n')));
            EXPECT_LT(gobat::compare_names(last, first), 0) << what << ": a label in two parts";
          }
          whole += texts[k];
        }
        EXPECT_EQ(whole, expected) << what << ", " << parts << " parts, seed " << seed;
      }
    }
  }
}

TEST(IndexSorter, KeepsOneLabelInOnePartAndFewLinesInOne) {
  test::TempDir scratch;
  const Labels same = in_file_order(std::vector<std::string>(30000, "node_modules"));
  const auto one_label = sorted_in_parts(same, scratch.str() + "/", gobat::SortLimits{16 * 1024, 4}, 8);
  ASSERT_EQ(one_label.size(), 1u);
  EXPECT_EQ(one_label[0], sorted_in_memory(same));
  const Labels few = in_file_order(generated_names(300, 7));
  const auto few_lines = sorted_in_parts(few, scratch.str() + "/", gobat::SortLimits{}, 8);
  ASSERT_EQ(few_lines.size(), 1u);
  EXPECT_EQ(few_lines[0], sorted_in_memory(few));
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
