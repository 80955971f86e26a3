// The drive record beside GO.BAT: what Create/Update writes reads back as
// the same table, whatever bytes the host directories hold.

#include <gtest/gtest.h>

#include <string_view>

#include "dos/drive_record.h"
#include "dos/dos_fixture.h"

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
  const std::string text = drive_record_text(table);
  const DriveTable back = parse_drive_record(text);
  EXPECT_TRUE(same_drives(back, table));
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
    EXPECT_THROW(parse_drive_record(text), DriveTableError) << text;
  }
}

TEST(DriveRecord, TablesDifferWhenOneLetterDoes) {
  DriveTable a;
  a.set('C', "/");
  DriveTable b = a;
  EXPECT_TRUE(same_drives(a, b));
  b.set('D', "/mnt");
  EXPECT_FALSE(same_drives(a, b));
}

TEST(DriveRecord, IsWrittenAndReadThroughTheDosFiles) {
  test::dosfix::DosDrives drives;
  EXPECT_EQ(read_drive_record(*drives.dos, "C:\\PATHKITE.DRV"), std::nullopt);
  write_drive_record(*drives.dos, "C:\\PATHKITE.DRV");
  const auto back = read_drive_record(*drives.dos, "c:\\pathkite.drv");
  ASSERT_TRUE(back);
  EXPECT_TRUE(same_drives(*back, drives.dos->drives()));
}

}  // namespace
}  // namespace pk::dos
