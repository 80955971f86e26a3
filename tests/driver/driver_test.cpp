/*
 * Checks how the program reads its start-up directory, how the main loop links menu, setup and
 * generators, and how the start-up directory joins the search path. Each test works on a fresh
 * TestContext whose C: drive is a real host directory, so files planted with host calls are seen
 * from the DOS side. Keys are queued before the code under test runs. The loop then ends either
 * with ProgramEnd from the exit item or with ScriptExhausted once the keys are used up, which
 * leaves the screen to be examined.
 */
#include "driver/driver.h"

#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <sstream>

#include "support/test_context.h"
#include "support/go_bat_text.h"

namespace pk::driver {
namespace {

namespace fs = std::filesystem;
using test::has_text;

TEST(CaptureStartDir, ReadsTheCurrentDriveAndDirectoryAndRemovesTheScratchFile) {
  struct Case {
    const char* host_dir;  // below the C: root; empty for the root
    const char* dos_dir;
  };
  for (const Case& c : {Case{"", "C:\\"}, Case{"WORK", "C:\\WORK"}, Case{"A B/SUB", "C:\\A B\\SUB"},
                        Case{"A,B", "C:\\A,B"}}) {
    test::TestContext t;
    fs::create_directories(t.host('C', c.host_dir));
    // dos_dir + 3 skips the leading C:\, so C:\A B\SUB gives A B\SUB, which goes behind a new C:\;
    // the root case adds nothing.
    t.dos->change_directory(std::string("C:\\") + (*c.host_dir ? c.dos_dir + 3 : ""));
    gobat::StartDirectory start_dir("old");
    capture_start_dir(*t.ctx, start_dir);
    EXPECT_EQ(start_dir.path(), c.dos_dir);
    EXPECT_FALSE(fs::exists(t.host('C', std::string(c.host_dir) + "/$$$$$$$$.$$$")));
  }
}

// The whole main loop from start to the exit item, over a script of keys.
struct LoopFixture : ::testing::Test {
  test::TestContext t{true};

  void SetUp() override { fs::create_directories(t.host('C', "NU")); }

  // Runs the loop until the exit item ends it; the status it ended with.
  int run_loop() {
    // The C: root is where settings_file looks for PATHKITE.SET. ScriptExhausted is not caught
    // below and reaches the test, which expects it when its keys do not lead to the exit item.
    t.values.start_dir = gobat::StartDirectory("C:\\");
    try {
      main_loop(*t.ctx, t.values);
    } catch (const frame::ProgramEnd& end) {
      return end.status;
    }
  }
  std::string settings_file() const { return test::read_host_file(t.host('C', "PATHKITE.SET")); }
  // Puts a script that exits with 0 under the scanner's name in C:\NU. The permissions are set
  // afterwards because a newly written file is not normally executable.
  void put_scanner(const char* name) {
    test::write_host_file(t.host('C', std::string("NU/") + name), "#!/bin/sh\nexit 0\n");
    fs::permissions(t.host('C', std::string("NU/") + name), fs::perms::owner_all);
  }
};

// The keys mean setup, keep the scanner, accept the drives, exit. No settings file exists
// beforehand, so the three lines read at the end were written by this run.
TEST_F(LoopFixture, KeepingTheScannerAndTheDrivesWritesTheSettingsAgain) {
  t.values.scanner_choice = "LD";
  t.values.scanner_path = "C:\\NU";
  t.values.drive_list = "CD";
  t.device.text("2").text("3").text("1").text("5");
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(settings_file(), "LD\r\nC:\\NU\r\nCD\r\n");
}

// The path is typed in lower case but saved as C:\NU. The second batch asks for new selections,
// types d and c, jumps to Done! with End and leaves; the file keeps the typed order, DC. By the
// end the setup answer must be None again.
TEST_F(LoopFixture, AVerifiedSetupWithNewDrivesIsSaved) {
  put_scanner("LD.EXE");
  t.device.text("2").text("1").text("c:\\nu").enter().text(" ");  // the verification's key
  t.device.text("2").text("dc").ext(screen::keys::kEnd).enter().text("5");
  EXPECT_EQ(run_loop(), 0);
  EXPECT_EQ(settings_file(), "LD\r\nC:\\NU\r\nDC\r\n");
  EXPECT_EQ(t.values.setup_answer, settings::SetupAnswer::None);
}

// No scanner is put into C:\NU, so the check for CHKDSK ends in NotFound. The file written first
// must stay as it is, while the values in memory already hold the new choice.
TEST_F(LoopFixture, AFailedVerificationSavesNothingButKeepsTheNewChoice) {
  test::write_host_file(t.host('C', "PATHKITE.SET"), "LD\r\nC:\\NU\r\nC\r\n");
  t.values.scanner_choice = "LD";
  t.values.scanner_path = "C:\\NU";
  t.values.drive_list = "C";
  t.device.text("2").text("2").text("c:\\nu").enter().text(" ");
  // The next setup menu shows the new choice at row 11.
  t.device.text("2").idle();
  EXPECT_THROW(run_loop(), test::ScriptExhausted);
  EXPECT_EQ(settings_file(), "LD\r\nC:\\NU\r\nC\r\n");
  EXPECT_EQ(t.values.scanner_choice, "CHKDSK");
  EXPECT_EQ(t.values.verification_flag, settings::VerificationFlag::NotFound);
  EXPECT_TRUE(has_text(t.screen, 11, 48, "CHKDSK", 1, 3));
}

// The choice must match in case and length: chkdsk, or CHKDSK with a trailing blank, ends on the
// ERROR! screen just as LD does. All rounds share one context, so each sets the three values anew.
TEST_F(LoopFixture, OnlyExactlyCHKDSKRunsTheCHKDSKGenerator) {
  // Only CHKDSK.EXE is there: the LD generator's pre-check fails.
  put_scanner("CHKDSK.EXE");
  struct Case {
    const char* choice;
    bool chkdsk;
  };
  for (const Case& c : {Case{"CHKDSK", true}, Case{"chkdsk", false}, Case{"CHKDSK ", false},
                        Case{"", false}, Case{"LD", false}}) {
    SCOPED_TRACE(c.choice);
    t.values.scanner_choice = c.choice;
    t.values.scanner_path = "C:\\NU";
    t.values.drive_list = "C";
    t.device.text("1").idle();
    EXPECT_THROW(run_loop(), test::ScriptExhausted);
    const bool error_screen = test::row_text(t.screen, 8, 37, 6) == "ERROR!";
    EXPECT_EQ(error_screen, !c.chkdsk);
    if (c.chkdsk) {
      EXPECT_TRUE(has_text(t.screen, 14, 17, "The GO.BAT file has been successfully created!", 10, 4));
    }
  }
}

// The 4 is pressed while the bar stands on item 3, so finding item 1 highlighted shows that the
// menu does not resume at its last position.
TEST_F(LoopFixture, AfterTheShellOutTheMenuComesBackWithItemOneHighlighted) {
  std::istringstream typed("EXIT\r\n");
  test::TestContext& c = t;
  class Quiet : public dos::Console {
    void write(std::string_view) override {}
    void clear() override {}
    bool is_terminal() const override { return false; }
  } quiet;
  c.shell->set_prompt_io(typed, quiet);
  t.device.down().down().text("4").idle();
  EXPECT_THROW(run_loop(), test::ScriptExhausted);
  EXPECT_TRUE(has_text(t.screen, 3, 30, "THE PATHKITE PROGRAM", 15, 1));
  EXPECT_TRUE(has_text(t.screen, 9, 25, " 1  Create/Update GO.BAT File ", 14, 4));
  EXPECT_EQ(t.device.resumes, 1);
}

}  // namespace
}  // namespace pk::driver

namespace pk::driver {
namespace {

TEST(StartDirOnPath, GoWorksFromAnyDirectoryAtThePrompt) {
  test::TestContext t;
  fs::create_directories(t.host('C', "WORK"));
  fs::create_directories(t.host('C', "DOCS/REPORTS"));
  test::write_host_file(t.host('C', "WORK/GO.BAT"),
                        test::go_bat_text(test::go_bat_block("REPORTS", 'C', "\\DOCS\\REPORTS")));
  t.dos->set_search_path("C:\\BIN");
  put_start_dir_on_path(*t.dos, gobat::StartDirectory("C:\\WORK"));
  put_start_dir_on_path(*t.dos, gobat::StartDirectory("c:\\work"));  // already there
  EXPECT_EQ(t.dos->search_path_text(), "C:\\BIN;C:\\WORK");
  // Moves to a directory without a GO.BAT, so the command below can find it only through the
  // search path.
  t.dos->change_directory("C:\\DOCS");
  t.shell->run_command("GO REPORTS");
  EXPECT_EQ(t.dos->current_directory(), "C:\\DOCS\\REPORTS");
}

}  // namespace
}  // namespace pk::driver

namespace pk::driver {
namespace {

TEST(StartDirOnPath, ASemicolonInTheStartUpDirectoryDoesNotSplitIt) {
  test::TestContext t;
  fs::create_directories(t.host('C', "A;B"));
  test::write_host_file(t.host('C', "A;B/GO.BAT"), "@ECHO OFF\r\nCD \\DOCS\r\n");
  fs::create_directories(t.host('C', "DOCS"));
  t.dos->set_search_path("C:\\BIN");
  put_start_dir_on_path(*t.dos, gobat::StartDirectory("C:\\A;B"));
  // Compares the separate entries, because in the joined text C:\A;B could not be told from the
  // two entries C:\A and B.
  EXPECT_EQ(t.dos->search_path(), (std::vector<std::string>{"C:\\BIN", "C:\\A;B"}));
  t.shell->run_command("GO");
  EXPECT_EQ(t.dos->current_directory(), "C:\\DOCS");
}

bool screen_holds(const screen::Screen& screen, std::string_view text) {
  for (int row = 1; row <= 25; ++row) {
    if (test::row_text(screen, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// Whatever has the capture file's name before the capture goes first: it
// is never followed, opened or waited on, and the capture reads the
// directory. A directory of that name cannot go, and the report names it.
TEST(CaptureStartDir, WhatHasTheCaptureFilesNameGoesFirstAndIsNeverFollowed) {
  struct Case {
    const char* what;
    void (*plant)(const fs::path& capture, const fs::path& victim);
  };
  // Opening a fifo without a partner normally blocks and reading /dev/zero never ends, so a
  // capture that used either would hang rather than fail a check.
  const Case cases[] = {
      {"a fifo", [](const fs::path& capture, const fs::path&) { ASSERT_EQ(::mkfifo(capture.c_str(), 0600), 0); }},
      {"a link to /dev/zero", [](const fs::path& capture, const fs::path&) { fs::create_symlink("/dev/zero", capture); }},
      {"a link to a file", [](const fs::path& capture, const fs::path& victim) { fs::create_symlink(victim, capture); }},
      {"a dangling link",
       [](const fs::path& capture, const fs::path& victim) { fs::create_symlink(victim.string() + ".NEW", capture); }},
      {"a hard link to a file",
       [](const fs::path& capture, const fs::path& victim) { fs::create_hard_link(victim, capture); }},
      {"a file left behind", [](const fs::path& capture, const fs::path&) {
         test::write_host_file(capture, "C:\\ELSEWHERE\r\n");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TestContext t;
    fs::create_directories(t.host('C', "WORK"));
    t.dos->change_directory("C:\\WORK");
    const fs::path capture = t.host('C', "WORK/$$$$$$$$.$$$");
    const fs::path victim = t.host('C', "WORK/VICTIM");
    test::write_host_file(victim, "victim\r\n");
    c.plant(capture, victim);
    gobat::StartDirectory start_dir;
    capture_start_dir(*t.ctx, start_dir);
    EXPECT_EQ(start_dir.path(), "C:\\WORK");
    // symlink_status looks at the link itself. A plain exists(capture) would follow it and call a
    // dangling link gone even if it were still there.
    EXPECT_FALSE(fs::exists(fs::symlink_status(capture)));
    EXPECT_EQ(test::read_host_file(victim), "victim\r\n");
    EXPECT_FALSE(fs::exists(victim.string() + ".NEW"));
  }
}

TEST(CaptureStartDir, ADirectoryOfTheCaptureFilesNameEndsWithTheReport) {
  test::TestContext t;
  fs::create_directory(t.host('C', "$$$$$$$$.$$$"));
  gobat::StartDirectory start_dir;
  EXPECT_THROW(capture_start_dir(*t.ctx, start_dir), frame::ProgramEnd);
  EXPECT_TRUE(screen_holds(t.screen, "Path/File access error"));
  EXPECT_TRUE(screen_holds(t.screen, "while deleting C:\\$$$$$$$$.$$$"));
  EXPECT_EQ(start_dir.path(), "");
}

// Runs the capture in a read-only start-up directory and tells whether the
// report named the cause; as root, in a child that has become "nobody", for
// whom the directory is read-only too. Nothing when that child cannot reach
// the directory at all (a temporary directory that others cannot enter).
std::optional<bool> capture_reports_permission_denied(test::TestContext& t, const fs::path& read_only) {
  // Judges by the screen alone, whether or not the capture ended with ProgramEnd: the permission
  // must be named and a missing file must not be blamed.
  const auto reports = [&] {
    gobat::StartDirectory start_dir;
    try {
      capture_start_dir(*t.ctx, start_dir);
    } catch (const frame::ProgramEnd&) {
    }
    return screen_holds(t.screen, "Permission denied") && !screen_holds(t.screen, "File not found");
  };
  if (::geteuid() != 0) return reports();
  constexpr unsigned kNobody = 65534;
  constexpr int kUnreachable = 3;
  // Done while still root. As the new owner, the child can enter the C: root and is bound by the
  // owner bits of read_only, which lack write permission.
  for (const fs::path& dir : {t.c_root.path(), read_only}) {
    if (::chown(dir.c_str(), kNobody, kNobody) != 0) return std::nullopt;
  }
  // The child fills its own copy of the screen, which the parent cannot see, so the result comes
  // back as an exit status: 0 reported, 1 not reported, 3 unreachable.
  const pid_t child = ::fork();
  if (child == 0) {
    // The user id goes last, since without root the groups could no longer be changed. _exit skips
    // the exit handlers and buffered output copied from the parent.
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(kUnreachable);
    if (::access(read_only.c_str(), X_OK) != 0) ::_exit(kUnreachable);
    ::_exit(reports() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return false;
  if (WEXITSTATUS(status) == kUnreachable) return std::nullopt;
  return WEXITSTATUS(status) == 0;
}

TEST(CaptureStartDir, ADirectoryThatCannotBeWrittenIsReportedAsSuch) {
  test::TestContext t;
  const fs::path read_only = t.host('C', "RO");
  fs::create_directories(read_only);
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec);
  t.dos->change_directory("C:\\RO");
  const std::optional<bool> reported = capture_reports_permission_denied(t, read_only);
  // Restored ahead of the skip, which returns from the test, so the directory is writable again on
  // either way out.
  fs::permissions(read_only, fs::perms::owner_all);
  if (!reported) GTEST_SKIP() << "no unprivileged user can reach the temporary directory";
  EXPECT_TRUE(*reported);
}

}  // namespace
}  // namespace pk::driver
