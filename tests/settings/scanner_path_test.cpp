/*
 * Plays scripted keys into the path entry screen and the path check that follows it, then compares
 * the resulting path or flag and the text on the screen. Entry tests queue keys on the device, run
 * the entry and look at row 15. Check tests first lay a file in the host directory that serves as
 * drive C:, then run the check with a path and a scanner answer. Keys have to be queued before the
 * call, because a read from an empty script throws ScriptExhausted.
 */
#include "settings/scanner_path.h"

#include <gtest/gtest.h>

#include "frame/look.h"
#include "settings/setup_context.h"

namespace pk::settings {
namespace {

using pk::test::has_text;
using test_support::SetupContext;
using namespace std::string_literals;
namespace keys = screen::keys;

struct Entry {
  explicit Entry(shell::Scanner v = shell::Scanner::LD) : variant(v) {
    frame::draw_title_screen(t.screen);
    frame::draw_panel(t.screen, 3, 1);
  }
  void run() { enter_scanner_path(*t.ctx, variant, path); }
  std::string row_15(int col, int count) const { return pk::test::row_text(t.screen, 15, col, count); }

  pk::test::TestContext t;
  shell::Scanner variant;
  // Not empty at the start, so that a result without any of it proves the old path was dropped and
  // not added to.
  std::string path = "C:\\OLD";
};

TEST(EnterScannerPath, DrawsTheVariantsTexts) {
  struct Case {
    shell::Scanner variant;
    std::string line, file;
  };
  for (const Case& c : {Case{shell::Scanner::LD, "the Norton Utilities LD.EXE file:", "\\LD.EXE"},
                        Case{shell::Scanner::CHKDSK, "the MS-DOS CHKDSK Command file:",
                             "\\CHKDSK.EXE"}}) {
    Entry e(c.variant);
    // With no key queued the call draws its screen, asks for the first key and throws. What it
    // drew stays on the screen for the checks below.
    EXPECT_THROW(e.run(), pk::test::ScriptExhausted);
    EXPECT_TRUE(has_text(e.t.screen, 10, 13,
                         "Please specify the full path, including drive letter, to", 1, 3));
    EXPECT_TRUE(has_text(e.t.screen, 11, 13, c.line, 1, 3));
    EXPECT_TRUE(has_text(e.t.screen, 15, 15, "TYPE HERE =\x10", 31, 3));
    EXPECT_TRUE(has_text(e.t.screen, 15, 28, c.file, 15, 3));
    EXPECT_EQ(e.path, "") << "the earlier path is gone once the screen is up";
  }
}

TEST(EnterScannerPath, TypedKeysBuildTheUpperCasedPath) {
  struct Case {
    const char* what;
    std::vector<screen::Key> keys;
    std::string path;
    std::string shown;  // row 15 from column 28 after the last key before Enter
  };
  // The cast keeps a character such as 0x84 from turning negative, and so into another key, where
  // char is signed.
  const auto ch = [](char c) { return keys::ch(static_cast<unsigned char>(c)); };
  const auto bs = keys::ch(keys::kBackspace);
  // An empty entry comes back as a single backslash, while row 15 shows just the file name with
  // its own backslash. The blank closing the Backspace cases checks that the freed cell was wiped:
  // "AB\LD.EXE" fills 9 cells, "A\LD.EXE" only 8, so the ninth must be blank. The s suffix keeps
  // the NUL inside the literal; without it the expected path would end after "C".
  const std::vector<Case> cases = {
      {"letters upper-cased", {ch('c'), ch(':'), ch('\\'), ch('n'), ch('u')}, "C:\\NU",
       "C:\\NU\\LD.EXE"},
      {"only a to z change", {ch('x'), ch('-'), ch('1'), ch('\x84'), ch('_')}, "X-1\x84_",
       "X-1\x84_\\LD.EXE"},
      {"nothing typed", {}, "\\", "\\LD.EXE"},
      {"Backspace on nothing", {bs}, "\\", "\\LD.EXE "},
      {"Backspace after one character", {ch('a'), bs}, "\\", "\\LD.EXE "},
      {"Backspace wipes the old end", {ch('a'), ch('b'), bs}, "A", "A\\LD.EXE "},
      {"trailing backslash stays", {ch('c'), ch(':'), ch('\\'), ch('\\')}, "C:\\\\",
       "C:\\\\\\LD.EXE"},
      {"an arrow key adds NUL and its scan code", {ch('c'), keys::ext(keys::kUp)}, "C\0H"s,
       "C\0H\\LD.EXE"s},
      {"Escape and Tab are characters", {ch('\x1b'), ch('\t')}, "\x1b\t", "\x1b\t\\LD.EXE"},
  };
  for (const Case& c : cases) {
    Entry e;
    for (const screen::Key& key : c.keys) e.t.device.key(key);
    e.t.device.enter();
    e.run();
    EXPECT_EQ(e.path, c.path) << c.what;
    EXPECT_TRUE(has_text(e.t.screen, 15, 28, c.shown, 15, 3)) << c.what;
    // Fails if the entry returned before it had read every queued key, the closing Enter included.
    EXPECT_TRUE(e.t.device.script_done());
  }
}

TEST(EnterScannerPath, CHKDSKVariantShowsItsFileAfterThePath) {
  Entry e(shell::Scanner::CHKDSK);
  e.t.device.text("c:\\dos").enter();
  e.run();
  EXPECT_EQ(e.path, "C:\\DOS");
  EXPECT_TRUE(has_text(e.t.screen, 15, 28, "C:\\DOS\\CHKDSK.EXE", 15, 3));
}

// Row 15 from column 28 holds 53 characters.
TEST(EnterScannerPath, ALongPathShowsItsEndOnRow15Only) {
  // 3 + 60 + 6 = 69 characters, already in upper case, so the result must equal the typed text.
  // With the 7 of "\LD.EXE" that makes 76, and the row can show only the last 53, from offset 23
  // on.
  const std::string typed = "C:\\" + std::string(60, 'D') + "\\TOOLS";
  Entry e;
  // Taken after the panel is drawn and before any key is read, so text running past column 80 onto
  // the next row shows up as a difference.
  const std::string row_16 = pk::test::row_text(e.t.screen, 16);
  e.t.device.text(typed);
  e.t.device.enter();
  e.run();
  EXPECT_EQ(e.path, typed);
  const std::string whole = typed + "\\LD.EXE";
  EXPECT_TRUE(has_text(e.t.screen, 15, 28, whole.substr(whole.size() - 53), 15, 3));
  EXPECT_TRUE(has_text(e.t.screen, 15, 15, "TYPE HERE =\x10", 31, 3));
  EXPECT_EQ(pk::test::row_text(e.t.screen, 16), row_16);
}

TEST(EnterScannerPath, BackspaceBackToAPathThatFitsStaysOnTheRow) {
  // 46 characters and the file name fill the row to column 80 exactly.
  for (std::size_t length : {46u, 47u}) {
    Entry e;
    const std::string row_16 = pk::test::row_text(e.t.screen, 16);
    e.t.device.text(std::string(length, 'P')).key(keys::ch(keys::kBackspace)).enter();
    e.run();
    EXPECT_EQ(e.path, std::string(length - 1, 'P'));
    const std::string shown = e.path + "\\LD.EXE";
    EXPECT_TRUE(has_text(e.t.screen, 15, 28, shown, 15, 3)) << length;
    // At 52 characters the freed cell is 28 + 52 = column 80 and must be blank. At 53 the next
    // cell would be column 81, which the row does not have.
    if (shown.size() < 53) {
      EXPECT_EQ(e.t.screen.cell(15, 28 + static_cast<int>(shown.size())).ch, ' ');
    }
    EXPECT_EQ(pk::test::row_text(e.t.screen, 16), row_16) << length;
  }
}

// Adds the drawn screen and one queued key to the context; that key answers the prompt below the
// result.
struct Verify : SetupContext {
  Verify() {
    frame::draw_title_screen(t.screen);
    frame::draw_panel(t.screen, 3, 1);
    t.device.idle().text("k");
  }
  VerificationFlag run(const std::string& path, SetupAnswer answer) {
    // The result comes back through this reference. Starting from a bare 7 means that a call which
    // never set the flag hands 7 to the caller's comparison.
    auto flag = static_cast<VerificationFlag>(7);
    verify_scanner_path(*t.ctx, start_dir, path, answer, flag);
    EXPECT_TRUE(t.device.script_done()) << "one key is taken";
    // C:\WORK must end up empty even when a test planted a probe file there, so a stale one has to
    // be removed as well. A test that lays other files in C:\WORK cannot use run().
    EXPECT_TRUE(work_files().empty()) << "no probe file left";
    return flag;
  }
};

// A scanner's file laid on drive C: and the path and answer typed.
struct VerifyCase {
  const char* what;
  // host_file is relative to the root of drive C: and uses forward slashes; path is the DOS form
  // handed to the check. In the missing-file test an empty host_file lays nothing, a final '/'
  // makes a directory and a final '@' a dangling link.
  std::string host_file, path;
  SetupAnswer answer;
};

TEST(VerifyScannerPath, FindsTheScannersFileAndSaysSo) {
  for (const VerifyCase& c : {VerifyCase{"LD", "NU/LD.EXE", "C:\\NU", SetupAnswer::LD},
                              VerifyCase{"lower-case host name", "nu/ld.exe", "C:\\NU", SetupAnswer::LD},
                              VerifyCase{"CHKDSK", "DOS/CHKDSK.EXE", "C:\\DOS", SetupAnswer::CHKDSK},
                              VerifyCase{"nothing typed: the root", "LD.EXE", "\\", SetupAnswer::LD},
                              VerifyCase{"trailing backslash", "NU/LD.EXE", "C:\\NU\\", SetupAnswer::LD},
                              VerifyCase{"a blank in the path", "MY TOOLS/LD.EXE", "C:\\MY TOOLS", SetupAnswer::LD}}) {
    Verify v;
    pk::test::write_host_file(v.t.host('C', c.host_file), "program");
    EXPECT_EQ(v.run(c.path, c.answer), VerificationFlag::Found) << c.what;
    EXPECT_TRUE(has_text(v.t.screen, 9, 31, "One moment, please", 0, 3));
    EXPECT_TRUE(has_text(v.t.screen, 11, 33, "Verifying Path", 0, 3));
    EXPECT_TRUE(has_text(v.t.screen, 15, 33, "Path verified!", 10, 3)) << c.what;
    EXPECT_TRUE(has_text(v.t.screen, 18, 27, "Press any key to continue", 10, 3));
    EXPECT_TRUE(v.t.device.tones.empty());
  }
}

TEST(VerifyScannerPath, AMissingFileGivesTheErrorLinesAndTheBeep) {
  for (const VerifyCase& c : {VerifyCase{"no file", "", "C:\\NU", SetupAnswer::LD},
                              VerifyCase{"the other scanner's file", "NU/LD.EXE", "C:\\NU", SetupAnswer::CHKDSK},
                              VerifyCase{"a missing drive", "", "Q:\\NU", SetupAnswer::LD},
                              VerifyCase{"stale probe file saying Y", "WORK/--------.---", "C:\\NU", SetupAnswer::LD},
                              VerifyCase{"a directory named LD.EXE", "NU/LD.EXE/", "C:\\NU", SetupAnswer::LD},
                              VerifyCase{"a dangling symbolic link", "NU/LD.EXE@", "C:\\NU", SetupAnswer::LD}}) {
    Verify v;
    if (c.host_file.ends_with('/')) {
      std::filesystem::create_directories(v.t.host('C', c.host_file));
    } else if (c.host_file.ends_with('@')) {
      std::filesystem::create_directories(v.t.host('C', "NU"));
      // GONE is never created, so the directory lists LD.EXE although no file stands behind the
      // name. The substr drops the '@' marker.
      std::filesystem::create_symlink(v.t.host('C', "GONE"), v.t.host('C', c.host_file.substr(0, c.host_file.size() - 1)));
    } else if (!c.host_file.empty()) {
      pk::test::write_host_file(v.t.host('C', c.host_file), "Y \r\n");
    }
    EXPECT_EQ(v.run(c.path, c.answer), VerificationFlag::NotFound) << c.what;
    EXPECT_EQ(pk::test::count_error_beeps(v.t.device.tones), 1);
    EXPECT_TRUE(has_text(v.t.screen, 15, 27, "ERROR: Path/File not found!", 10, 3)) << c.what;
    EXPECT_TRUE(has_text(v.t.screen, 17, 14,
                         "Press any key to return to the Main Menu. You may want", 10, 3));
    EXPECT_TRUE(has_text(v.t.screen, 18, 14,
                         "to exit from the program and search your directories", 10, 3));
    EXPECT_TRUE(has_text(v.t.screen, 19, 14,
                         "before running the Setup / Configuration Program again.", 10, 3));
  }
}

// A typed path that no command line can carry is not verified, whatever
// is on the disk under the name that its other bytes spell, and no command
// hidden in it runs.
TEST(VerifyScannerPath, APathThatNoCommandLineCanCarryIsNotVerifiedAndRunsNothing) {
  struct Case {
    const char* what;
    std::string path;
  };
  // The length 14 counts the 12 characters of the file path, the NUL and the H. Built from the
  // literal alone, the string would stop at the NUL.
  for (const Case& c : {Case{"a double quote", "C:\\NU\" ECHO Y > C:\\WORK\\--------.--- \""},
                        Case{"a quote that ends the quoting", "C:\\MY TOOLS\" >C:\\PWNED \""},
                        Case{"a Tab", "C:\\NU\tERASE"},
                        // Cut at its NUL, the host path would name a file.
                        Case{"a NUL from the Up arrow", std::string("C:\\NU\\LD.EXE\0H", 14)}}) {
    SCOPED_TRACE(c.what);
    Verify v;
    // The file is really there, so a check that used just the bytes before the quote, Tab or NUL
    // would report Found in three of the four cases.
    pk::test::write_host_file(v.t.host('C', "NU/LD.EXE"), "program");
    EXPECT_EQ(v.run(c.path, SetupAnswer::LD), VerificationFlag::NotFound);
    EXPECT_FALSE(has_text(v.t.screen, 15, 33, "Path verified!", 10, 3));
    EXPECT_TRUE(has_text(v.t.screen, 15, 27, "ERROR: Path/File not found!", 10, 3));
    // The redirection in the second case would leave this file in the root of drive C: if its text
    // ever ran as a command.
    EXPECT_FALSE(std::filesystem::exists(v.t.host('C', "PWNED")));
  }
}

}  // namespace
}  // namespace pk::settings
