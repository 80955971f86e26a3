// Create/Update records the drive table it scanned with beside GO.BAT, and
// leaves GO.BAT's label index there. A record that cannot be written after
// GO.BAT is in place fails nothing: the success screen follows, and no
// earlier record is left beside the new GO.BAT.

#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "gobat/drive_record.h"
#include "dos/error.h"
#include "gobat/label_index.h"
#include "generate/generate_fixture.h"
#include "screen/colours.h"
#include "support/temp_dir.h"
#include "support/tiny_disk.h"
#include "support/go_bat_text.h"

namespace pk::generate {
namespace {

namespace fs = std::filesystem;
using namespace screen::colour;

constexpr std::string_view kSuccess = "The GO.BAT file has been successfully created!";
constexpr std::string_view kOldRecord = "; drives of the last Create/Update of GO.BAT\r\nD=/elsewhere\r\n";
const std::string kEmptyGoBat = test::go_bat_text("");

// A scanner that lists nothing: the listing it leaves takes no space.
void install_silent_scanner(const test::GenerateContext& g) {
  const fs::path scanner = g.host('C', "NU/LD.EXE");
  test::write_host_file(scanner, "#!/bin/sh\n");
  fs::permissions(scanner, fs::perms::owner_all);
}

// Fills the disk, then frees one page of it: room for GO.BAT of no block,
// none for a drive record beside it.
::testing::AssertionResult leave_one_page(const test::TinyDisk& disk) {
  disk.fill();
  const fs::path filler = disk.path() / "FILLER";
  const std::uintmax_t page = 4096;
  fs::resize_file(filler, (fs::file_size(filler) + page - 1) / page * page - page);
  struct statvfs info {};
  if (::statvfs(disk.path().c_str(), &info) != 0 || info.f_bavail * info.f_frsize != page)
    return ::testing::AssertionFailure() << "not one page free: " << info.f_bavail << " of " << info.f_frsize;
  return ::testing::AssertionSuccess();
}

// GO.BAT written and its drive record not, for the DOS error given.
::testing::AssertionResult record_failed_with(const generate::CreateOutcome& outcome, int number) {
  if (outcome.result != generate::CreateOutcome::Result::Written)
    return ::testing::AssertionFailure() << "GO.BAT not written";
  const auto& failure = outcome.written.record_failure;
  if (!failure) return ::testing::AssertionFailure() << "the drive record was written";
  if (failure->number() != number)
    return ::testing::AssertionFailure() << "record failure " << failure->number() << ", not " << number;
  return ::testing::AssertionSuccess();
}

TEST(DriveRecordWritten, CreateUpdateRecordsTheDrivesItScanned) {
  test::GenerateContext g("CD");
  g.install_fake_scanner(shell::Scanner::LD);
  g.device.text("x");
  g.create(shell::Scanner::LD, "CD");
  ASSERT_TRUE(g.has_file("GO.BAT"));
  const auto recorded = gobat::parse_drive_record(test::read_host_file(g.start_file("PATHKITE.DRV")));
  EXPECT_EQ(recorded, g.dos->drives());
  const auto go_bat = g.dos->open_read("C:\\WORK\\GO.BAT");
  EXPECT_TRUE(gobat::LabelIndex::open(*g.dos, "C:\\WORK\\GO.BAT", go_bat->descriptor()));
}

// The index is there by the time the success screen waits for its key, so
// the main menu comes back at once after it.
TEST(DriveRecordWritten, TheIndexIsMadeBeforeTheSuccessScreenWaits) {
  test::GenerateContext g("CD");
  g.install_fake_scanner(shell::Scanner::LD);
  EXPECT_THROW(g.create(shell::Scanner::LD, "CD"), test::ScriptExhausted);
  ASSERT_TRUE(g.has_file("GO.BAT"));
  const auto go_bat = g.dos->open_read("C:\\WORK\\GO.BAT");
  EXPECT_TRUE(gobat::LabelIndex::open(*g.dos, "C:\\WORK\\GO.BAT", go_bat->descriptor()));
}

TEST(DriveRecordNotWritten, ADirectoryInItsPlaceFailsNothingAndStays) {
  test::GenerateContext g("CD");
  g.install_fake_scanner(shell::Scanner::LD);
  fs::create_directory(g.start_file("PATHKITE.DRV"));
  g.device.text("x");
  const auto outcome = g.create(shell::Scanner::LD, "CD");
  ASSERT_TRUE(record_failed_with(outcome, dos::err::kPathFileAccessError));
  EXPECT_EQ(outcome.written.directories, 4);
  EXPECT_TRUE(test::has_text(g.screen, 14, 17, kSuccess, kLightGreen, kRed));
  EXPECT_TRUE(g.device.script_done());
  EXPECT_NE(test::read_host_file(g.start_file("GO.BAT")).find(":DOS\r\nD:\r\n"), std::string::npos);
  EXPECT_TRUE(fs::is_directory(g.start_file("PATHKITE.DRV")));
}

TEST(DriveRecordNotWritten, AFullDiskAfterGoBatRemovesTheOldRecordAndTheSuccessScreenFollows) {
  test::GenerateContext g("C", "", "C:\\");
  test::TinyDisk disk(g.host('C'), "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a small file system here: " << disk.error();
  install_silent_scanner(g);
  test::write_host_file(g.start_file("PATHKITE.DRV"), kOldRecord);
  ASSERT_TRUE(leave_one_page(disk));
  g.device.text("x");
  const auto outcome = g.create(shell::Scanner::LD, "C");
  ASSERT_TRUE(record_failed_with(outcome, dos::err::kDiskFull));
  EXPECT_EQ(test::read_host_file(g.start_file("GO.BAT")), kEmptyGoBat);
  EXPECT_FALSE(g.has_file("PATHKITE.DRV")) << "no record of another scan beside the new GO.BAT";
  EXPECT_TRUE(test::has_text(g.screen, 14, 17, kSuccess, kLightGreen, kRed));
  EXPECT_TRUE(g.device.script_done());
}

}  // namespace
}  // namespace pk::generate
