#include "scanners/dos_names.h"

#include <algorithm>
#include <array>

#include "dos/paths.h"
#include "gobat/go_bat_format.h"
#include "text/cp437.h"
#include "text/ascii.h"

namespace pk::scan {

namespace {

// An LD item that ends so is read as the drive's root.
constexpr std::string_view kRootMark = "(root)";

// What one byte of a name is to the listing.
enum ByteClass : unsigned char { kPlain = 0, kUncarriable = 1, kNotAscii = 2 };

constexpr std::array<unsigned char, 256> byte_classes() {
  std::array<unsigned char, 256> table{};
  for (unsigned code = 0; code < 256; ++code) {
    if (code < 0x20 || code == 0x7F) table[code] = kUncarriable;
    if (code >= 0x80) table[code] = kNotAscii;
  }
  for (const char c : std::string_view(",\"%<>|\\")) table[static_cast<unsigned char>(c)] = kUncarriable;
  return table;
}

constexpr std::array<unsigned char, 256> kByteClasses = byte_classes();

// The classes of all bytes of text, or-ed together.
unsigned char classes_of(std::string_view text) {
  unsigned char found = 0;
  for (const char c : text) found |= kByteClasses[static_cast<unsigned char>(c)];
  return found;
}

// The tests that do not depend on single bytes.
bool carriable_as_a_whole(std::string_view cp437) {
  return !cp437.empty() && cp437.back() != ' ' && !cp437.ends_with(kRootMark);
}

unsigned char fold(char c) { return static_cast<unsigned char>(text::ascii_upper(c)); }

}  // namespace

bool append_listable_name(std::string& out, std::string_view host_name) {
  const unsigned char classes = classes_of(host_name);
  if (classes & kUncarriable) return false;
  if (classes == kPlain) {  // ASCII is its own CP437 form
    if (!carriable_as_a_whole(host_name)) return false;
    out.append(host_name);
    return true;
  }
  const std::optional<std::string> cp437 = text::utf8_to_cp437(host_name);
  if (!cp437 || (classes_of(*cp437) & kUncarriable) || !carriable_as_a_whole(*cp437)) return false;
  out.append(*cp437);
  return true;
}

std::optional<std::string> listable_name(std::string_view host_name) {
  std::string cp437;
  if (!append_listable_name(cp437, host_name)) return std::nullopt;
  return cp437;
}

bool takes_over_a_label(std::string_view dos_name) {
  // The block's label line is a colon and the name, and the interpreter
  // reads the label of such a line as the name without its blanks at both
  // ends (see gobat::label_of).
  const std::string_view label = text::trim(dos_name);
  return label.starts_with(':') || gobat::is_reserved_label(label);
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
