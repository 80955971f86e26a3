// The drive record beside GO.BAT: what Create/Update writes reads back as
// the same table, whatever bytes the host directories hold.

#include <gtest/gtest.h>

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
  table.set('Z', "/mnt/\\n not an escape");
  const DriveTable back = parse_drive_record(drive_record_text(table));
  EXPECT_TRUE(same_drives(back, table));
  for (const char letter : {'C', 'D', 'E', 'F', 'Z'}) EXPECT_EQ(back.root(letter), table.root(letter));
  EXPECT_FALSE(back.has('G'));
}

TEST(DriveRecord, ADamagedRecordIsRefused) {
  for (const std::string_view text : {"", "; only a comment\r\n", "C:/\r\n", "C=relative\r\n", "C=/\r\nC=/x\r\n",
                                      "C=/bad\\escape\r\n", "1=/\r\n", "c=/\r\n"}) {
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
