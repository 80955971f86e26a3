#pragma once
// Counts as the program's texts write them: thousands grouped with commas,
// and a noun in its singular or plural form.

#include <cstdint>
#include <string>
#include <string_view>

namespace pk::text {

// 21309440 as "21,309,440".
std::string with_thousands(std::uint64_t n);

// The singular or the plural form for a count of n.
std::string_view noun(std::uint64_t n, std::string_view one, std::string_view many);

// The count with thousands grouped and its noun: "1 directory", "1,204 directories".
std::string counted(std::uint64_t n, std::string_view one, std::string_view many);

}  // namespace pk::text
