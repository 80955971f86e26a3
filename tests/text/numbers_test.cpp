/*
 * Checks how numbers are written for people: commas between groups of three digits, and a count
 * with its noun.
 */
#include "text/numbers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace pk::text {
namespace {

TEST(Numbers, GroupsThousands) {
  // 999 and 1000 lie on either side of the first comma; the last case is the largest uint64_t.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {21309440, "21,309,440"},
      {1000000, "1,000,000"}, {18446744073709551615ull, "18,446,744,073,709,551,615"}};
  for (const auto& [n, grouped] : cases) EXPECT_EQ(with_thousands(n), grouped);
}

TEST(Numbers, ACountTakesTheSingularForOneAlone) {
  // 1001 ends in 1 yet takes the plural.
  const std::vector<std::pair<std::uint64_t, std::string>> cases = {
      {0, "0 directories"}, {1, "1 directory"}, {2, "2 directories"}, {1001, "1,001 directories"}};
  for (const auto& [n, text] : cases) EXPECT_EQ(counted(n, "directory", "directories"), text);
}

}  // namespace
}  // namespace pk::text
