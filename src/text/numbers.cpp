/*
 * Formats counts for messages; only a count of 1 takes the singular, so 0 takes the plural.
 */
#include "text/numbers.h"

namespace pk::text {

std::string with_thousands(std::uint64_t n) {
  std::string digits = std::to_string(n);
  // Works from the right, so that no position still to come is shifted: 1234567 becomes 1234,567
  // and then 1,234,567.
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

std::string_view noun(std::uint64_t n, std::string_view one, std::string_view many) {
  return n == 1 ? one : many;
}

std::string counted(std::uint64_t n, std::string_view one, std::string_view many) {
  return with_thousands(n) + ' ' + std::string(noun(n, one, many));
}

}  // namespace pk::text
