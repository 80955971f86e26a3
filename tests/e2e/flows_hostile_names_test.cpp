// Hostile names from outside: a start-up directory whose name would break a
// command line or that DOS cannot name, and typed scanner paths that hold a
// double quote, a Tab or a NUL. Nothing in them runs, and the program either
// works in the very directory it was started from or does not start.

#include <unistd.h>

#include "e2e/flows_support.h"

namespace pk::e2e::flows {
namespace {

// What a command smuggled in a name would leave: a file PWNED wherever it
// ran, or the data drive's FILE overwritten or deleted.
class Smuggled {
 public:
  explicit Smuggled(const World& world) : world_(world) { write_bytes(world_.d() / "FILE", kPrecious); }

  ::testing::AssertionResult nothing_ran() const {
    for (const fs::path& dir : {world_.c(), world_.work(), world_.d(), world_.t(), world_.t() / "BIN"}) {
      std::error_code ignored;
      for (const auto& entry : fs::recursive_directory_iterator(dir, ignored)) {
        if (entry.path().filename() == "PWNED")
          return ::testing::AssertionFailure() << "a smuggled command ran: " << entry.path();
      }
    }
    if (file_bytes(world_.d() / "FILE") != kPrecious)
      return ::testing::AssertionFailure() << "D:\\FILE was changed or deleted";
    return ::testing::AssertionSuccess();
  }

 private:
  static constexpr const char* kPrecious = "precious\r\n";
  const World& world_;
};

struct StartCase {
  const char* name;
  std::string dir;  // below C:\WORK, as the host spells it
  const char* why;  // a part of the message on standard error
};

void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

const StartCase kRefusedStarts[] = {
    {"QuoteThatRunsACommand", "x\" sh -c \"id > PWNED\" \"y", "double quote"},
    {"QuoteThatErasesAFile", "x\" ERASE D:FILE \"y", "double quote"},
    {"QuoteThatOverwritesAFile", "z\" >D:FILE \"z", "double quote"},
    {"LineFeed", "line\nfeed", "control character"},
    {"CarriageReturn", "carriage\rreturn", "control character"},
    {"TrailingBlank", "trailing ", "ends in a blank"},
    {"Backslash", "back\\slash", "backslash"},
    {"NotInCodePage437", "\xE4\xB8\xAD\xE6\x96\x87", "code page 437"},
    {"NotUtf8", "bad\xFF\xFEname", "not UTF-8"},
};

class RefusedStart : public ::testing::TestWithParam<StartCase> {
 protected:
  World world_;
  Smuggled smuggled_{world_};
};

// Refused with a message on standard error and status 2 before the first
// screen: nothing is read or written there, and nothing of the name runs.
TEST_P(RefusedStart, SaysWhyAndWhatToDoAndEndsWithStatusTwo) {
  const StartCase& c = GetParam();
  const fs::path start = world_.work() / c.dir;
  fs::create_directories(start);
  // A similar name that a swap could land in, holding settings of its own.
  write_bytes(world_.work() / "PATHKITE.SET", "LD\r\nT:\\BIN\r\nD\r\n");
  Launch launch = world_.launch();
  launch.cwd = start;
  PtySession s(launch);
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << s.screen_text();
  EXPECT_EQ(status->code, 2);
  EXPECT_NE(s.screen_text().find(c.why), std::string::npos) << s.screen_text();
  EXPECT_NE(s.screen_text().find("DOSDRIVES"), std::string::npos) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("MAIN MENU"), std::string::npos) << s.screen_text();
  EXPECT_TRUE(smuggled_.nothing_ran());
  EXPECT_EQ(std::distance(fs::directory_iterator(start), {}), 0) << "a file was made in the start-up directory";
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
}

std::string start_name(const ::testing::TestParamInfo<StartCase>& param_info) { return param_info.param.name; }

INSTANTIATE_TEST_SUITE_P(Directories, RefusedStart, ::testing::ValuesIn(kRefusedStarts), start_name);

TEST(RefusedStart, ADirectoryThatNoDriveCoversIsRefused) {
  World world;
  TempDir elsewhere;
  Launch launch = world.launch();
  launch.cwd = elsewhere.path();
  PtySession s(launch);
  const std::optional<ExitStatus> status = s.wait_exit();
  ASSERT_TRUE(status) << s.screen_text();
  EXPECT_EQ(status->code, 2);
  EXPECT_NE(s.screen_text().find("no drive"), std::string::npos) << s.screen_text();
  EXPECT_EQ(std::distance(fs::directory_iterator(elsewhere.path()), {}), 0);
}

// The way out that the message names: the directory as a drive of its own.
// The program then works in it, as its root, and nothing of its name runs.
TEST(HostileStart, MadeADriveOfItsOwnTheDirectoryIsHonoured) {
  World world;
  Smuggled smuggled(world);
  const fs::path start = world.work() / "x\" sh -c \"id > PWNED\" \"y";
  fs::create_directories(start);
  write_bytes(start / "PATHKITE.SET", "LD\r\nT:\\BIN\r\nD\r\n");
  World::make_dirs(world.d(), {"DOCS"});
  Launch launch = world.launch();
  launch.cwd = start;
  launch.dosdrives = world.dosdrives("S=" + start.string());
  auto session = std::make_unique<PtySession>(launch);
  PtySession& s = *session;
  // The settings there are read: no notice.
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  ASSERT_TRUE(s.wait_for_text(16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU", 30s)) << s.screen_text();
  EXPECT_EQ(file_bytes(start / "GO.BAT"),
            test::go_bat_text(test::go_bat_block("\\", 'D', "\\") + test::go_bat_block("DOCS", 'D', "\\DOCS")));
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_TRUE(exits_through_the_menu(s));
  EXPECT_TRUE(smuggled.nothing_ran());
}

struct TypedCase {
  const char* name;
  std::string keys;  // typed at the path entry, before Enter
};

void PrintTo(const TypedCase& c, std::ostream* os) { *os << c.name; }

// Each begins with a file that is there, so that an IF EXIST that took the
// path apart would go on to what follows it.
const TypedCase kTypedPaths[] = {
    // The quote would end the quoting: the ECHO writes "Y," into the probe
    // file, which then reads as found, and the path would be saved.
    {"AQuoteThatForgesTheProbe", "T:\\BIN\\LD.EXE\" ECHO Y, > C:\\WORK\\--------.--- REM \""},
    // Quoted, the redirection would be the first one's target.
    {"AQuoteThatRedirects", "T:\\BIN\\LD.EXE\" >D:\\FILE \"Z"},
    // A Tab would split the word: X\LD.EXE would be run as a command.
    {"ATab", "T:\\BIN\\LD.EXE\tX"},
    // The Up arrow adds a NUL and H; cut at the NUL, the host path would
    // name T:\BIN\LD.EXE, which is there.
    {"ANulFromTheUpArrow", "T:\\BIN\\LD.EXE" + std::string(send::kUp)},
};

class TypedPath : public ::testing::TestWithParam<TypedCase> {
 protected:
  World world_;
  Smuggled smuggled_{world_};
};

// Not verified, nothing run, nothing saved.
TEST_P(TypedPath, ThatNoCommandLineCanCarryIsNotVerified) {
  const std::string saved = "CHKDSK\r\nT:\\BIN\r\nD\r\n";
  world_.save_settings(saved);
  auto session = world_.start();
  PtySession& s = *session;
  ASSERT_TRUE(main_menu_ready(s));
  ASSERT_NO_FATAL_FAILURE(open_path_entry(s, '1'));
  s.send(GetParam().keys);
  s.send(send::kEnter);
  ASSERT_TRUE(shows(s, 15, 27, "ERROR: Path/File not found!"));
  s.settle();
  EXPECT_EQ(s.screen_text().find("Path verified!"), std::string::npos);
  EXPECT_EQ(s.screen_text().find("Bad command"), std::string::npos) << s.screen_text();
  EXPECT_EQ(s.screen_text().find("Syntax error"), std::string::npos) << s.screen_text();
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_EQ(world_.settings(), saved);
  EXPECT_TRUE(smuggled_.nothing_ran());
  EXPECT_TRUE(exits_through_the_menu(s));
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
}

std::string typed_name(const ::testing::TestParamInfo<TypedCase>& param_info) { return param_info.param.name; }

INSTANTIATE_TEST_SUITE_P(Paths, TypedPath, ::testing::ValuesIn(kTypedPaths), typed_name);

}  // namespace
}  // namespace pk::e2e::flows
