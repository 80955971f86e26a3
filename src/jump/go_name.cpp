/*
 * Splits the word typed after go into a drive, parents and a label, and tests a block against the
 * first two. block_matches leaves the label unread, so the label has to be matched by whoever
 * picks the blocks. case_spellings lists the forms to try where a lookup tells the case of letters
 * outside ASCII apart.
 */
#include "jump/go_name.h"

#include <algorithm>

#include "text/ascii.h"
#include "text/cp437.h"

namespace pk::jump {

namespace {

// Each letter with two cases doubles the list, so 64 allows six such letters; a seventh makes
// case_spellings give up.
constexpr std::size_t kMostSpellings = 64;
// The label of a drive's root block.
constexpr char kRootLabel = '\\';

bool is_separator(char c) { return c == '/' || c == '\\'; }

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::string without_quotes(std::string_view word) {
  std::string out;
  for (const char c : word) {
    if (c != '"') out.push_back(c);
  }
  return out;
}

std::vector<std::string> parts_of(std::string_view rest) {
  std::vector<std::string> parts;
  while (!rest.empty()) {
    const auto end = std::find_if(rest.begin(), rest.end(), is_separator);
    const auto length = static_cast<std::size_t>(end - rest.begin());
    // Empty parts are dropped, so a//b/ gives a and b. The min below covers a last part with no
    // separator after it.
    if (length > 0) parts.emplace_back(rest.substr(0, length));
    rest.remove_prefix(std::min(rest.size(), length + 1));
  }
  return parts;
}

// The lower-case partner of a CP437 capital outside ASCII, if it has one.
std::optional<unsigned char> lower_partner(unsigned char code) {
  // Runs cp437_upper backwards by trying every code; a code that folds to itself is not its own
  // partner.
  for (unsigned c = 0x80; c < 0x100; ++c) {
    const auto lower = static_cast<unsigned char>(c);
    if (lower != code && text::cp437_upper(lower) == code) return lower;
  }
  return std::nullopt;
}

}  // namespace

GoName parse_go_name(std::string_view typed) {
  const std::string word = without_quotes(typed);
  GoName name;
  std::string_view rest = word;
  if (!rest.empty() && rest.front() == ':') rest.remove_prefix(1);
  if (rest.size() >= 2 && is_letter(rest[0]) && rest[1] == ':') {
    name.drive = static_cast<char>(text::cp437_upper(static_cast<unsigned char>(rest[0])));
    rest.remove_prefix(2);
  }
  std::vector<std::string> parts = parts_of(rest);
  if (parts.empty()) {
    if (!rest.empty() || name.drive != 0) name.label = std::string(1, kRootLabel);
    return name;
  }
  name.label = std::move(parts.back());
  parts.pop_back();
  name.parents = std::move(parts);
  return name;
}

std::vector<std::string_view> directory_names(std::string_view directory) {
  std::vector<std::string_view> names;
  while (!directory.empty()) {
    const auto slash = directory.find('\\');
    // The slash in front yields no name: \PROJ\SRC gives PROJ and SRC, and the root gives none.
    // The views point into the caller's text, which must outlive them.
    if (slash != 0) names.push_back(directory.substr(0, slash));
    if (slash == std::string_view::npos) break;
    directory.remove_prefix(slash + 1);
  }
  return names;
}

bool block_matches(const GoName& name, const Block& block) {
  if (name.drive != 0 && block.drive != name.drive) return false;
  if (name.parents.empty()) return true;
  const std::vector<std::string_view> names = directory_names(block.directory);
  std::size_t wanted = 0;
  // The last name is the block's own directory and never counts as a parent. Taking the earliest
  // match for each parent is enough: a/b fits \A\X\B\SRC, but not \B\A\SRC.
  for (std::size_t i = 0; i + 1 < names.size() && wanted < name.parents.size(); ++i) {
    if (go_names_equal(names[i], name.parents[wanted])) ++wanted;
  }
  return wanted == name.parents.size();
}

std::optional<std::vector<std::string>> case_spellings(std::string_view label) {
  std::vector<std::string> spellings{std::string(label)};
  for (std::size_t i = 0; i < label.size(); ++i) {
    const auto code = static_cast<unsigned char>(label[i]);
    if (code < 0x80) continue;
    const auto upper = text::cp437_upper(code);
    const auto lower = lower_partner(upper);
    if (!lower) continue;
    if (spellings.size() * 2 > kMostSpellings) return std::nullopt;
    // The count is taken before the loop because the list grows inside it; each old spelling
    // becomes the capital form and its copy the small one.
    const std::size_t count = spellings.size();
    for (std::size_t k = 0; k < count; ++k) {
      spellings[k][i] = static_cast<char>(upper);
      spellings.push_back(spellings[k]);
      spellings.back()[i] = static_cast<char>(*lower);
    }
  }
  return spellings;
}

}  // namespace pk::jump
