#include "scanners/dos_names.h"

#include <algorithm>

#include "text/cp437.h"

namespace pk::scan {

namespace {

constexpr std::string_view kUncarriable = ",\"%<>|\\";
// An LD item that ends so is read as the drive's root.
constexpr std::string_view kRootMark = "(root)";

bool carriable(std::string_view cp437) {
  if (cp437.empty() || cp437.back() == ' ' || cp437.ends_with(kRootMark)) return false;
  return std::none_of(cp437.begin(), cp437.end(), [](char c) {
    const auto code = static_cast<unsigned char>(c);
    return code < 0x20 || code == 0x7F || kUncarriable.find(c) != std::string_view::npos;
  });
}

bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

unsigned char fold(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code >= 'a' && code <= 'z' ? static_cast<unsigned char>(code - 'a' + 'A') : code;
}

}  // namespace

std::optional<std::string> listable_name(std::string_view host_name) {
  // ASCII is its own CP437 form; only other names need the conversion.
  std::optional<std::string> cp437 =
      is_ascii(host_name) ? std::optional<std::string>(host_name) : text::utf8_to_cp437(host_name);
  if (!cp437 || !carriable(*cp437)) return std::nullopt;
  return cp437;
}

bool dos_name_less(std::string_view a, std::string_view b) {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (fold(a[i]) != fold(b[i])) return fold(a[i]) < fold(b[i]);
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;  // char_traits<char> compares as unsigned bytes
}

}  // namespace pk::scan
