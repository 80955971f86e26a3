#pragma once
// ASCII case, blanks and the padding of texts: DOS names compare without
// regard to ASCII case, command lines and labels drop the blanks around
// them, and the screens and listings lay texts out in columns.

#include <cstddef>
#include <string>
#include <string_view>

namespace pk::text {

constexpr char ascii_upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }
constexpr unsigned char ascii_upper(unsigned char c) {
  return static_cast<unsigned char>(ascii_upper(static_cast<char>(c)));
}
std::string ascii_upper(std::string_view text);
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// Blanks and tabs at both ends removed.
std::string_view trim(std::string_view text);

// The text with blanks added after it, or before it, up to width characters;
// a longer text is left as it is.
std::string padded(std::string_view text, std::size_t width);
std::string right_aligned(std::string_view text, std::size_t width);

}  // namespace pk::text
