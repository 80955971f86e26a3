// The drive record beside GO.BAT: what Create/Update writes reads back as
// the same table, whatever bytes the host directories hold.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gobat/drive_record.h"
#include "dos/dos_fixture.h"
#include "support/temp_dir.h"
#include "support/tiny_disk.h"

namespace pk::dos {
namespace {

TEST(DriveRecord, ReadsBackAsTheSameTable) {
  DriveTable table;
  table.set('C', "/");
  table.set('D', "/mnt/a;b=c");
  table.set('E', "/mnt/back\\slash");
  table.set('F', "/mnt/line\nfeed\r");
  table.set('H', "/mnt/tab\tescape\x1b[2Jdelete\x7f\x01");
  table.set('Z', "/mnt/\\n not an escape \\x41");
  const std::string text = gobat::drive_record_text(table);
  const DriveTable back = gobat::parse_drive_record(text);
  EXPECT_EQ(back, table);
  for (const char letter : {'C', 'D', 'E', 'F', 'H', 'Z'}) EXPECT_EQ(back.root(letter), table.root(letter));
  // Every control byte is escaped: only the line ends are raw.
  for (const char c : text) EXPECT_FALSE((static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n') || c == 0x7F);
  EXPECT_FALSE(back.has('G'));
}

TEST(DriveRecord, ADamagedRecordIsRefused) {
  using namespace std::string_view_literals;
  for (const std::string_view text : {""sv, "; only a comment\r\n"sv, "C:/\r\n"sv, "C=relative\r\n"sv, "C=./x\r\n"sv,
                                      "C=/\r\nC=/x\r\n"sv, "C=/bad\\escape\r\n"sv, "1=/\r\n"sv, "c=/\r\n"sv,
                                      // A raw NUL, control byte or carriage return; a NUL escaped; a
                                      // broken \x escape.
                                      "C=/tmp/t1\0EVIL\r\n"sv, "C=/\r\nD=/tmp/\x1b[2J\r\n"sv, "C=/a\tb\r\n"sv,
                                      "C=/a\rb\r\n"sv, "C=/a\x7f\r\n"sv, "C=/a\\x00b\r\n"sv, "C=/a\\xZZ\r\n"sv,
                                      "C=/a\\x1"sv}) {
    EXPECT_THROW(gobat::parse_drive_record(text), DriveTableError) << text;
  }
}

TEST(DriveRecord, TablesDifferWhenOneLetterDoes) {
  DriveTable a;
  a.set('C', "/");
  DriveTable b = a;
  EXPECT_EQ(a, b);
  b.set('D', "/mnt");
  EXPECT_NE(a, b);
}

TEST(DriveRecord, IsWrittenAndReadThroughTheDosFiles) {
  test::dosfix::DosDrives drives;
  EXPECT_EQ(gobat::read_drive_record(*drives.dos, "C:\\PATHKITE.DRV"), std::nullopt);
  gobat::write_drive_record(*drives.dos, "C:\\PATHKITE.DRV");
  const auto back = gobat::read_drive_record(*drives.dos, "c:\\pathkite.drv");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, drives.dos->drives());
}

// The names in a host directory.
std::vector<std::string> names_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

constexpr std::string_view kOldRecord = "; drives of the last Create/Update of GO.BAT\r\nD=/elsewhere\r\n";

// Renewed after a new GO.BAT: the record of the table in force in place of
// any earlier one, in any spelling; or, when it cannot be written, the error
// and no earlier record left standing. What is no record stays.
TEST(DriveRecordRenewed, ReplacesTheOldOneOrLeavesNone) {
  struct Case {
    const char* what;
    const char* old_name;  // an earlier record, or a directory, under this name
    bool old_is_directory;
    std::optional<int> error;
  };
  for (const Case c : {Case{"nothing there", nullptr, false, std::nullopt},
                       Case{"an old record", "PATHKITE.DRV", false, std::nullopt},
                       Case{"an old record in lower case", "pathkite.drv", false, std::nullopt},
                       Case{"a directory in its place", "PATHKITE.DRV", true, err::kPathFileAccessError}}) {
    test::dosfix::DosDrives drives;
    if (c.old_name && c.old_is_directory) std::filesystem::create_directory(drives.host('C', c.old_name));
    if (c.old_name && !c.old_is_directory) drives.put('C', c.old_name, kOldRecord);
    const auto failure = gobat::renew_drive_record(*drives.dos, "C:\\PATHKITE.DRV");
    ASSERT_EQ(failure.has_value(), c.error.has_value()) << c.what;
    if (failure) {
      EXPECT_EQ(failure->number(), *c.error) << c.what;
      EXPECT_EQ(gobat::read_drive_record(*drives.dos, "C:\\PATHKITE.DRV"), std::nullopt) << c.what;
      EXPECT_EQ(names_in(drives.c_root.path()), std::vector<std::string>{c.old_name}) << c.what;
      EXPECT_EQ(std::filesystem::is_directory(drives.host('C', c.old_name)), c.old_is_directory) << c.what;
    } else {
      const auto back = gobat::read_drive_record(*drives.dos, "C:\\PATHKITE.DRV");
      ASSERT_TRUE(back) << c.what;
      EXPECT_EQ(*back, drives.dos->drives()) << c.what;
      EXPECT_EQ(names_in(drives.c_root.path()).size(), 1u) << c.what;
    }
  }
}

TEST(DriveRecordRenewed, OnAFullDiskTheOldRecordGoes) {
  test::TempDir dir;
  test::TinyDisk disk(dir.path(), "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  Dos dos(DriveTable::parse("C=" + dir.str()));
  test::write_host_file(dir.path() / "PATHKITE.DRV", kOldRecord);
  disk.fill();
  const auto failure = gobat::renew_drive_record(dos, "C:\\PATHKITE.DRV");
  ASSERT_TRUE(failure);
  EXPECT_EQ(failure->number(), err::kDiskFull);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"FILLER"}) << "the old record goes, and no partial file stays";
}

}  // namespace
}  // namespace pk::dos
