#pragma once
// What the files of the command interpreter share, and no other file
// includes: its messages, the line end, the flags of the internal commands,
// and how a failure that concerns a whole drive is told.

#include <string_view>

#include "dos/drives.h"
#include "dos/error.h"
#include "dos/paths.h"

namespace pk::dos::interpreter_detail {

namespace msg {
inline constexpr std::string_view kBadCommand = "Bad command or file name";
inline constexpr std::string_view kInvalidDrive = "Invalid drive specification";
inline constexpr std::string_view kInvalidDirectory = "Invalid directory";
inline constexpr std::string_view kFileNotFound = "File not found";
inline constexpr std::string_view kLabelNotFound = "Label not found";
inline constexpr std::string_view kSyntaxError = "Syntax error";
inline constexpr std::string_view kParameterMissing = "Required parameter missing";
inline constexpr std::string_view kAccessDenied = "Access denied";
inline constexpr std::string_view kEchoOn = "ECHO is on";
inline constexpr std::string_view kEchoOff = "ECHO is off";
inline constexpr std::string_view kLineTooLong = "Line too long";
inline constexpr std::string_view kCallsTooDeep = "Batch files nested too deep";
inline constexpr std::string_view kCommandsTooDeep = "Commands nested too deep";
}  // namespace msg

inline constexpr std::string_view kLineEnd = "\r\n";

// The command's name may run on into its argument: ECHO. and CD.. and CD\.
inline constexpr unsigned kRunsOn = 1;
// The command reads its tail as written, redirections included (IF runs a
// whole command line of its own; REM ignores everything).
inline constexpr unsigned kRawTail = 2;

inline bool is_drive_text(std::string_view name) { return name.size() == 2 && drive_named(name) != 0; }

// True when an error concerns a whole drive: one that the table lacks, or
// one whose host directory is gone.
inline bool is_drive_failure(const DosError& error, const DriveTable& drives) {
  if (error.number() == err::kDiskNotReady) return true;
  const char drive = drive_named(error.path());
  return error.number() == err::kPathNotFound && drive != 0 && !drives.has(drive);
}

}  // namespace pk::dos::interpreter_detail
