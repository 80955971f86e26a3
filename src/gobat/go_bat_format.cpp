/*
 * Matches a directory's block at fixed offsets instead of parsing lines, and tests labels against
 * the reserved ones; the directory returned points into the caller's text.
 */
#include "gobat/go_bat_format.h"

#include <algorithm>

#include "dos/paths.h"

namespace pk::gobat {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::optional<WrittenBlock> written_block(std::string_view text, std::string_view label) {
  // For the label MEMOS the drive is at 8 and CD at 12, so the shortest block, with a
  // one-character directory, takes 18 bytes.
  const std::size_t drive_at = 1 + label.size() + 2;
  const std::size_t cd_at = drive_at + 4;
  if (text.size() < cd_at + 6 || text[0] != ':' || text.compare(1, label.size(), label) != 0 ||
      text.compare(drive_at - 2, 2, "\r\n") != 0)
    return std::nullopt;
  const char drive = dos::drive_named(text.substr(drive_at, 2));
  if (drive == 0 || text.compare(drive_at + 2, 2, "\r\n") != 0 || text.compare(cd_at, 3, "CD ") != 0)
    return std::nullopt;
  const std::size_t feed = text.find('\n', cd_at);
  // A feed straight after "CD " has a blank before it and fails here, so the length below cannot
  // wrap.
  if (feed == std::string_view::npos || text[feed - 1] != '\r') return std::nullopt;
  const std::string_view directory = text.substr(cd_at + 3, feed - 1 - (cd_at + 3));
  if (directory.empty() || is_blank(directory.front()) || is_blank(directory.back()) ||
      directory.find('"') != std::string_view::npos)
    return std::nullopt;
  return WrittenBlock{drive, directory, feed + 1};
}

bool is_reserved_label(std::string_view label) {
  return std::any_of(kReservedLabels.begin(), kReservedLabels.end(),
                     [&](std::string_view own) { return dos::dos_names_equal(label, own); });
}

}  // namespace pk::gobat
