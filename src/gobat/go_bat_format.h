#pragma once
// GO.BAT's format, for the one that writes it and those that read it: the
// head that sends GO NAME to its label, the shape of a directory's block,
// the trailer with the syntax reminder and the end, and the labels that
// GO.BAT keeps for itself, which no directory may take.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>

namespace pk::gobat {

// GO alone jumps to the syntax reminder; every block ends by jumping to END.
inline constexpr std::string_view kReminderLabel = "--------";
inline constexpr std::string_view kEndLabel = "END";
inline constexpr std::array<std::string_view, 2> kReservedLabels = {kReminderLabel, kEndLabel};

inline constexpr std::array<std::string_view, 3> kHeadLines = {
    "@ECHO OFF",
    "IF %1x==x GOTO --------",
    "GOTO %1",
};
inline constexpr std::array<std::string_view, 5> kTrailerLines = {
    ":--------", "ECHO.", "ECHO SYNTAX: GO directory", "ECHO.", ":END",
};
static_assert(kTrailerLines.front().substr(1) == kReminderLabel && kTrailerLines.back().substr(1) == kEndLabel);

// A directory's block: its label line (a colon and the directory's name, or
// kRootLabelLine for a drive's root), the drive line ("C:"), the CD line
// ("CD \WP51\MEMOS"), and kBlockEndLine. GO NAME runs the two in the middle.
inline constexpr std::string_view kRootLabelLine = ":\\";
inline constexpr std::string_view kBlockEndLine = "GOTO END";
static_assert(kBlockEndLine.ends_with(kEndLabel) && kHeadLines[1].ends_with(kReminderLabel));

// The drive and directory of a block whose text starts with the lines
// Create/Update writes for it, exactly: ":LABEL" (spelt as given), "C:" and
// "CD \DIR", each ending in CR LF, the directory without quotes or blanks
// at its ends; size covers the three lines. Any other form gives nothing
// (GO.BAT's lines in general are read otherwise); where this gives a block,
// that reading gives the same.
struct WrittenBlock {
  char drive = 0;
  std::string_view directory;  // a view into the text
  std::size_t size = 0;
};
std::optional<WrittenBlock> written_block(std::string_view text, std::string_view label);

// True for a label that GO.BAT keeps for itself, compared as DOS compares
// names.
bool is_reserved_label(std::string_view label);

}  // namespace pk::gobat
