// Create/Update records the drive table it scanned with beside GO.BAT, and
// leaves GO.BAT's label index there.

#include <gtest/gtest.h>

#include "dos/drive_record.h"
#include "dos/label_index.h"
#include "generate/generate_fixture.h"
#include "support/temp_dir.h"

namespace pk::generate {
namespace {

TEST(DriveRecordWritten, CreateUpdateRecordsTheDrivesItScanned) {
  test::GenerateContext g("CD");
  g.install_fake_scanner(shell::Scanner::LD);
  g.device.text("x");
  g.create(shell::Scanner::LD, "CD");
  ASSERT_TRUE(g.has_file("GO.BAT"));
  const auto recorded = dos::parse_drive_record(test::read_host_file(g.start_file("PATHKITE.DRV")));
  EXPECT_TRUE(dos::same_drives(recorded, g.dos->drives()));
  const auto go_bat = g.dos->open_read("C:\\WORK\\GO.BAT");
  EXPECT_TRUE(dos::LabelIndex::open(*g.dos, "C:\\WORK\\GO.BAT", go_bat->descriptor()));
}

// The index is there by the time the success screen waits for its key, so
// the main menu comes back at once after it.
TEST(DriveRecordWritten, TheIndexIsMadeBeforeTheSuccessScreenWaits) {
  test::GenerateContext g("CD");
  g.install_fake_scanner(shell::Scanner::LD);
  EXPECT_THROW(g.create(shell::Scanner::LD, "CD"), test::ScriptExhausted);
  ASSERT_TRUE(g.has_file("GO.BAT"));
  const auto go_bat = g.dos->open_read("C:\\WORK\\GO.BAT");
  EXPECT_TRUE(dos::LabelIndex::open(*g.dos, "C:\\WORK\\GO.BAT", go_bat->descriptor()));
}

}  // namespace
}  // namespace pk::generate
