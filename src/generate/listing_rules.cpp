#include "generate/listing_rules.h"

#include <string.h>

#include "dos/error.h"
#include "gobat/go_bat_format.h"

namespace pk::generate {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kChkdskPrefix = "Directory ";
constexpr std::string_view kLdRootMark = "(root)";

std::optional<std::string_view> ld_directory_path(std::string_view item) {
  if (item.size() < 2 || item[1] != ':') return std::nullopt;
  return item;
}

// A path text of one character has no drive to change to, so such an item
// is passed over.
std::optional<std::string_view> chkdsk_directory_path(std::string_view item) {
  if (!item.starts_with(kChkdskPrefix)) return std::nullopt;
  std::string_view path = item.substr(kChkdskPrefix.size());
  if (path.size() < 2) return std::nullopt;
  return path;
}

bool is_root(shell::Scanner variant, std::string_view path) {
  return variant == shell::Scanner::LD ? path.ends_with(kLdRootMark) : path.ends_with('\\');
}

// A colon and what follows the last backslash; without a backslash the
// path text itself stands as the label line.
void append_label(std::string& out, std::string_view path) {
  // memrchr: a vector search, where rfind looks at one byte at a time.
  const auto* slash = static_cast<const char*>(::memrchr(path.data(), '\\', path.size()));
  if (!slash) {
    out += path;
    return;
  }
  out += ':';
  out += path.substr(static_cast<std::size_t>(slash - path.data()) + 1);
}

void append_line(std::string& out, std::string_view line) {
  out += line;
  out += kLineEnd;
}

constexpr std::string_view kPassedOverOne = " name passed over";
constexpr std::string_view kPassedOverMany = " names passed over";
// Enough digits for any count; a longer run is no count of names.
constexpr std::size_t kLongestCount = 15;

bool all_digits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// The digits of "1,234 names passed over" before the words, else nothing.
std::optional<std::string_view> count_of_names(std::string_view item) {
  for (const std::string_view words : {kPassedOverOne, kPassedOverMany}) {
    if (!item.ends_with(words)) continue;
    const std::string_view digits = item.substr(0, item.size() - words.size());
    if (all_digits(digits)) return digits;
  }
  return std::nullopt;
}

}  // namespace

void PassedOverNames::item(std::string_view item) {
  if (item.size() <= 3 && all_digits(item)) {
    groups_ += item;
    if (groups_.size() > kLongestCount) groups_.clear();
    return;
  }
  if (const auto digits = count_of_names(item); digits && groups_.size() + digits->size() <= kLongestCount) {
    count_ += std::stol(groups_ + std::string(*digits));
  }
  groups_.clear();
}

std::optional<std::string_view> directory_path(shell::Scanner variant, std::string_view item) {
  return variant == shell::Scanner::LD ? ld_directory_path(item) : chkdsk_directory_path(item);
}

void append_block(std::string& out, shell::Scanner variant, std::string_view path) {
  const bool root = is_root(variant, path);
  if (root)
    out += gobat::kRootLabelLine;
  else
    append_label(out, path);
  out += kLineEnd;
  append_line(out, shell::drive_line(path));
  if (root)
    out += shell::cd_root_line();
  else
    shell::append_cd_line(out, path);
  out += kLineEnd;
  append_line(out, gobat::kBlockEndLine);
}

bool next_item(dos::FieldReader& reader, std::string& item, bool& cut) {
  if (reader.at_end()) return false;
  try {
    reader.read_field(item);
  } catch (const dos::DosError& error) {
    if (error.number() != dos::err::kInputPastEnd) throw;
    return false;
  }
  cut = reader.field_cut();
  item.erase(item.find_last_not_of(' ') + 1);
  item.erase(0, item.find_first_not_of(' '));
  return true;
}

bool ListingBlocks::take(shell::Scanner variant, std::string_view item, bool cut, std::string& block) {
  const auto path = directory_path(variant, item);
  if (!path) {
    passed_over.item(item);
    return false;
  }
  if (cut) {
    ++too_long;
    return false;
  }
  ++directories;
  last_path.assign(*path);
  append_block(block, variant, *path);
  return true;
}

std::string_view progress_text(std::string_view path) {
  return path.size() <= kProgressWidth ? path : path.substr(path.size() - kProgressWidth);
}

}  // namespace pk::generate
