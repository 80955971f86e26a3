/*
 * Sets up a DOS view whose drive table holds only C:, the given host directory, and reads the
 * drive record through it; DOS errors and drive table errors both leave as DriveTableError with
 * the record's name in front, so a caller has one type to catch.
 */
#include "jump/home.h"

#include "dos/error.h"
#include "gobat/drive_record.h"
#include "gobat/program_files.h"

namespace pk::jump {

namespace {

dos::DriveTable home_table(const std::string& host_dir) {
  dos::DriveTable table;
  table.set('C', host_dir);
  return table;
}

}  // namespace

Home::Home(const std::string& host_dir) : dos_(home_table(host_dir)) {}

std::string Home::file(std::string_view name) const { return "C:\\" + std::string(name); }

std::optional<dos::DriveTable> Home::recorded_drives() const {
  const std::string record(gobat::kDriveRecordName);
  try {
    return gobat::read_drive_record(dos_, file(record));
  } catch (const dos::DriveTableError& error) {
    throw dos::DriveTableError(record + ": " + error.what());
  } catch (const dos::DosError& error) {
    throw dos::DriveTableError(record + ": " + dos::error_message(error.number()));
  }
}

}  // namespace pk::jump
