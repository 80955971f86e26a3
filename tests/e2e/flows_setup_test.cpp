// The setup dialogue as a new user meets it: the first start without
// settings, setup with either scanner, the saved PATHKITE.SET, the next
// start that loads it, and a failed verification that saves nothing.

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

struct ScannerCase {
  const char* name;
  char digit;              // in the setup menu
  const char* entry_line;  // row 11 of the path entry
  const char* shown_path;  // row 15, column 28, after typing
  const char* choice;      // row 11, column 48 of the next setup menu
  const char* saved;       // PATHKITE.SET
};

void PrintTo(const ScannerCase& c, std::ostream* os) { *os << c.name; }

const ScannerCase kScanners[] = {
    {"LD", '1', "the Norton Utilities LD.EXE file:", "T:\\BIN\\LD.EXE", "LD",
     "LD\r\nT:\\BIN\r\nDC\r\n"},
    {"CHKDSK", '2', "the MS-DOS CHKDSK Command file:", "T:\\BIN\\CHKDSK.EXE", "CHKDSK",
     "CHKDSK\r\nT:\\BIN\r\nDC\r\n"},
};

::testing::AssertionResult shows_the_important_notice(PtySession& s) {
  static const ScreenLine kLines[] = {
      {8, 32, kYellow, "IMPORTANT NOTICE"},
      {11, 19, kBrightWhite, "Please run the Setup/Configuration Program"},
      {13, 16, kBrightWhite, "before attempting to create or update the GO.BAT"},
      {15, 18, kBrightWhite, "file. The Setup/Configuration Program may be"},
      {17, 21, kBrightWhite, "accessed from the Main Menu (Option 2)."},
      {20, 27, kLightGreen, "Press any key to continue."},
  };
  if (auto drawn = shows_screen(s, kLines, kBlue); !drawn) return drawn;
  // The blue panel: its frame on a blue screen, blue inside.
  if (auto frame = has_text(s, 5, 10, std::string(62, '\xdc'), kYellow, kBlue); !frame)
    return frame;
  return has_text(s, 6, 11, std::string(60, '\xdb'), kBlue, kBlue);
}

class FirstStart : public ::testing::TestWithParam<ScannerCase> {
 protected:
  World world_;
};

TEST_P(FirstStart, NoticeThenSetupSavesTheSettingsThatTheNextStartLoads) {
  const ScannerCase& scanner = GetParam();
  {
    auto session = world_.start();
    PtySession& s = *session;
    ASSERT_TRUE(shows_the_important_notice(s));
    EXPECT_EQ(s.bells(), 1) << "the notice's tone";
    s.send("x");
    ASSERT_TRUE(main_menu_ready(s));

    s.send("2");
    ASSERT_TRUE(shows(s, 7, 27, "SETUP / CONFIGURATION MENU"));
    EXPECT_TRUE(has_text(s, 11, 20, "current default setting is: [none]", kBlue, kCyan));
    s.send(std::string(1, scanner.digit));
    ASSERT_TRUE(shows(s, 15, 15, "TYPE HERE =\x10"));
    EXPECT_TRUE(has_text(s, 11, 13, scanner.entry_line, kBlue, kCyan));
    s.send("t:\\bin");
    ASSERT_TRUE(shows(s, 15, 28, scanner.shown_path));
    EXPECT_TRUE(has_text(s, 15, 28, scanner.shown_path, kBrightWhite, kCyan));
    s.send(send::kEnter);
    ASSERT_TRUE(shows(s, 15, 33, "Path verified!"));
    EXPECT_TRUE(has_text(s, 18, 27, "Press any key to continue", kLightGreen, kCyan));
    EXPECT_FALSE(fs::exists(world_.work() / "PATHKITE.SET")) << "saved before the drives";

    s.send(" ");
    ASSERT_TRUE(shows(s, 14, 30, "No Default Drive(s)."));
    s.send("2");
    ASSERT_TRUE(shows(s, 7, 32, "DRIVE  SELECTION"));
    s.send("dcD");
    ASSERT_TRUE(shows(s, 21, 33, "DC"));
    s.send(send::kEnd);
    s.send(send::kEnter);
    ASSERT_TRUE(main_menu_ready(s));
    EXPECT_EQ(world_.settings(), scanner.saved);
    EXPECT_TRUE(exits_through_the_menu(s));
    EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
  }

  // The next start: no notice (no tone), the three values loaded.
  auto session = world_.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_EQ(s.bells(), 0);
  s.send("2");
  ASSERT_TRUE(shows(s, 7, 27, "SETUP / CONFIGURATION MENU"));
  EXPECT_TRUE(has_text(s, 11, 48, scanner.choice, kBlue, kCyan));
  s.send("3");
  ASSERT_TRUE(shows(s, 14, 34, "1 D:   2 C:"));
  s.send("1");
  ASSERT_TRUE(main_menu_ready(s));
  // Accepting everything writes the loaded values back unchanged.
  EXPECT_EQ(world_.settings(), scanner.saved);
  EXPECT_TRUE(exits_through_the_menu(s));
}

std::string scanner_name(const ::testing::TestParamInfo<ScannerCase>& param_info) {
  return param_info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Scanners, FirstStart, ::testing::ValuesIn(kScanners), scanner_name);

TEST(FailedVerification, SavesNothingAndKeepsTheNewChoiceInMemory) {
  World world;
  const std::string saved = "LD\r\nT:\\BIN\r\nD\r\n";
  world.save_settings(saved);
  auto session = world.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));

  s.send("2");
  ASSERT_TRUE(shows(s, 11, 48, "LD"));
  s.send("2");
  ASSERT_TRUE(shows(s, 15, 15, "TYPE HERE =\x10"));
  s.send("t:\\nowhere");
  s.send(send::kEnter);
  ASSERT_TRUE(shows(s, 15, 27, "ERROR: Path/File not found!"));
  s.settle();
  EXPECT_TRUE(has_text(s, 17, 14, "Press any key to return to the Main Menu. You may want",
                       kLightGreen, kCyan));
  EXPECT_TRUE(has_text(s, 19, 14, "before running the Setup / Configuration Program again.",
                       kLightGreen, kCyan));
  EXPECT_EQ(s.bells(), 1) << "the error beep";
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_EQ(world.settings(), saved);

  // The next setup shows the new choice; leave it through the path entry
  // with the same wrong path, which again saves nothing.
  s.send("2");
  ASSERT_TRUE(shows(s, 7, 27, "SETUP / CONFIGURATION MENU"));
  EXPECT_TRUE(has_text(s, 11, 20, "current default setting is: CHKDSK", kBlue, kCyan));
  s.send("2");
  ASSERT_TRUE(shows(s, 15, 15, "TYPE HERE =\x10"));
  s.send("t:\\nowhere\r");
  ASSERT_TRUE(shows(s, 15, 27, "ERROR: Path/File not found!"));
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));

  // The unverified path is the one a build now uses: CHKDSK.EXE is not
  // there, so the generator asks for setup and leaves GO.BAT alone.
  s.send("1");
  ASSERT_TRUE(shows(s, 12, 16, "You must first run the Setup/Configuration Program"));
  EXPECT_TRUE(has_text(s, 8, 37, "ERROR!", blinking(kYellow), kRed));
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_FALSE(fs::exists(world.work() / "GO.BAT"));
  EXPECT_EQ(world.settings(), saved);
  EXPECT_TRUE(exits_through_the_menu(s));
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

}  // namespace
}  // namespace pk::e2e::flows
