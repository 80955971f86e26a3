// "Create/Update GO.BAT File" from the main menu with a saved setup: the
// scan of a drive list with a drive the table lacks, and of all drives,
// with either scanner; the screens, and the GO.BAT that results.

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

// The blocks of the fixture's drives C: and D:, and of the tools drive T:.
constexpr const char* kDrivesCD =
    ":\\\r\nC:\r\nCD \\\r\nGOTO END\r\n"
    ":WORK\r\nC:\r\nCD \\WORK\r\nGOTO END\r\n"
    ":\\\r\nD:\r\nCD \\\r\nGOTO END\r\n"
    ":DOCS\r\nD:\r\nCD \\DOCS\r\nGOTO END\r\n"
    ":MEMOS\r\nD:\r\nCD \\DOCS\\MEMOS\r\nGOTO END\r\n"
    ":Games\r\nD:\r\nCD \\Games\r\nGOTO END\r\n";
constexpr const char* kDriveT =
    ":\\\r\nT:\r\nCD \\\r\nGOTO END\r\n"
    ":BIN\r\nT:\r\nCD \\BIN\r\nGOTO END\r\n";

struct GenerateCase {
  const char* name;
  const char* scanner;      // line 1 of PATHKITE.SET
  const char* drive_list;   // line 3
  int drives_col;           // row 9
  const char* drives_line;
  std::string blocks;
  const char* count;        // row 18, column 60
  bool from_root = false;   // started in C:\ rather than C:\WORK
};

void PrintTo(const GenerateCase& c, std::ostream* os) { *os << c.name; }

const GenerateCase kCases[] = {
    {"LdListWithAMissingDrive", "LD", "CQD", 29, "Drives to Include: CQD", kDrivesCD, " 6 "},
    {"ChkdskListWithAMissingDrive", "CHKDSK", "CQD", 29, "Drives to Include: CQD", kDrivesCD,
     " 6 "},
    {"LdAllDrives", "LD", "*", 18, "Drives to Include: All Available from C to Z",
     std::string(kDrivesCD) + kDriveT, " 8 "},
    {"ChkdskAllDrives", "CHKDSK", "*", 18, "Drives to Include: All Available from C to Z",
     std::string(kDrivesCD) + kDriveT, " 8 "},
    {"LdListFromARootDirectory", "LD", "CQD", 29, "Drives to Include: CQD", kDrivesCD, " 6 ",
     true},
};

class Generation : public ::testing::TestWithParam<GenerateCase> {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS/MEMOS", "Games"});
    // A file on the data drive: CHKDSK lists it, and it makes no block.
    write_bytes(world_.d() / "DOCS" / "NOTE.TXT", "note");
    write_bytes(start_dir() / "GO.BAT", "old GO.BAT\r\n");
    settings_ = std::string(GetParam().scanner) + "\r\nT:\\BIN\r\n" + GetParam().drive_list + "\r\n";
    write_bytes(start_dir() / "PATHKITE.SET", settings_);
  }

  fs::path start_dir() const { return GetParam().from_root ? world_.c() : world_.work(); }

  World world_;
  std::string settings_;
};

TEST_P(Generation, ScansTheReachableDrivesAndWritesTheirBlocks) {
  const GenerateCase& c = GetParam();
  // Q: is not in the table; E: is, but its directory is missing.
  Launch launch = world_.launch();
  launch.dosdrives = world_.dosdrives("E=" + (world_.d() / "no-such-dir").string());
  launch.cwd = start_dir();
  PtySession s(launch);
  ASSERT_TRUE(main_menu_ready(s));

  s.send("1");
  ASSERT_TRUE(shows(s, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
  s.settle();
  EXPECT_TRUE(has_text(s, 7, 28, "CREATE/UPDATE GO.BAT FILE", kBrightWhite, kRed));
  EXPECT_TRUE(has_text(s, 9, c.drives_col, c.drives_line, kYellow, kRed));
  EXPECT_TRUE(has_text(s, 12, 26, "  Scan of Drives Completed   ", kLightGreen, kRed));
  EXPECT_TRUE(has_text(s, 14, 17, "The GO.BAT file has been successfully created!", kLightGreen,
                       kRed));
  EXPECT_TRUE(has_text(s, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU", kBrightWhite, kRed));
  EXPECT_TRUE(has_text(s, 18, 16, "Total Number of Directories in GO.BAT File: ", kLightGreen,
                       kRed));
  EXPECT_TRUE(has_text(s, 18, 60, c.count, kLightGreen, kRed));
  EXPECT_EQ(s.bells(), 2) << "the bell at the end of the scan, the beep after writing";

  EXPECT_EQ(file_bytes(start_dir() / "GO.BAT"), test::kGoBatHead + c.blocks + test::kGoBatTrailer);
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());

  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_EQ(file_bytes(start_dir() / "PATHKITE.SET"), settings_)
      << "a build never writes the settings";
  EXPECT_TRUE(exits_through_the_menu(s));
}

std::string case_name(const ::testing::TestParamInfo<GenerateCase>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Drives, Generation, ::testing::ValuesIn(kCases), case_name);

// Two builds in one run: the second scan starts again at C: and writes the
// same file (the all-drives scan does not go on from where the first ended).
TEST(GenerationTwice, TheSecondAllDrivesBuildWritesTheSameFile) {
  World world;
  World::make_dirs(world.d(), {"DOCS/MEMOS", "Games"});
  world.save_settings("LD\r\nT:\\BIN\r\n*\r\n");
  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  std::string first;
  for (int run = 0; run < 2; ++run) {
    s.send("1");
    ASSERT_TRUE(shows(s, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
    if (run == 0) first = file_bytes(world.work() / "GO.BAT");
    s.send(" ");
    ASSERT_TRUE(main_menu_ready(s));
  }
  EXPECT_EQ(first, test::kGoBatHead + std::string(kDrivesCD) + kDriveT + test::kGoBatTrailer);
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), first);
  EXPECT_TRUE(exits_through_the_menu(s));
}

}  // namespace
}  // namespace pk::e2e::flows
