#pragma once
// The drive table that a Create/Update of GO.BAT used, kept in a file of
// its own beside GO.BAT: the go command follows the drives that the scan
// listed, whatever the table in force is when it runs.

#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/drives.h"
#include "dos/error.h"

namespace pk::gobat {

// One line "LETTER=HOSTDIR" per drive, in letter order, after a comment
// line; a backslash, a carriage return and a line feed in a host directory
// are written \\, \r and \n, any other control byte as \xNN.
std::string drive_record_text(const dos::DriveTable& table);
// Reads that text back; throws DriveTableError when it is damaged: a line
// that is no drive, a drive given twice, a directory that is not absolute,
// a raw control byte, a NUL.
dos::DriveTable parse_drive_record(std::string_view text);

// Writes the record of the table in force to the DOS path, replacing any
// earlier one whole.
void write_drive_record(const dos::Dos& dos, std::string_view dos_path);
// Writes the record as write_drive_record does, after a new GO.BAT is in
// place. When it cannot be written, the earlier record (in every spelling)
// goes, so that no record of another scan stands beside the new GO.BAT:
// the go command then follows the table in force. Returns the error that
// kept the record from being written, or nothing when it was written.
std::optional<dos::DosError> renew_drive_record(dos::Dos& dos, std::string_view dos_path);
// The record at the DOS path, or nothing when there is none (anything but
// a plain file there, a directory or a FIFO, is none). Throws
// DriveTableError when it is damaged, DosError when it cannot be read.
std::optional<dos::DriveTable> read_drive_record(const dos::Dos& dos, std::string_view dos_path);

}  // namespace pk::gobat
