// A drive that stops answering, on the tests' own FUSE file system: the
// update and the menu's Create/Update pass it over and write GO.BAT from
// the drives that answer; a signal ends them at once even when the scanner
// cannot be ended; the go command says in a few seconds that the drive
// does not answer; a drive that answers slowly is scanned whole.

#include <csignal>
#include <cstdlib>
#include <optional>
#include <thread>

#include "e2e/pty_session.h"
#include "e2e/update_support.h"
#include "support/go_bat_text.h"
#include "support/stalling_fs.h"

namespace pk::e2e::flows {
namespace {

using test::StallingFs;
using test::StallingFsOptions;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

const std::string kOldGoBat = "@ECHO OFF\r\nECHO the old GO.BAT\r\n";

// PATHKITE_STALL for the programs that a test starts, while it lives.
class StallLimit {
 public:
  explicit StallLimit(const char* seconds) { ::setenv("PATHKITE_STALL", seconds, 1); }
  ~StallLimit() { ::unsetenv("PATHKITE_STALL"); }
  StallLimit(const StallLimit&) = delete;
  StallLimit& operator=(const StallLimit&) = delete;
};

// How the drive S: stops answering: its requests wait until interrupted
// (a signal frees the waiting scanner), or wait on whatever comes, as on a
// network file system whose server has gone (not even SIGKILL frees it).
enum class Stop { Hang, Freeze };

const char* stop_name(Stop stop) { return stop == Stop::Hang ? "Hang" : "Freeze"; }

// S: on the tests' file system: "slow" takes 1.2 s to list, so the scanner
// writes part of S: before it reaches "stuck", which never answers.
StallingFsOptions stalling_drive(Stop stop) {
  StallingFsOptions options{.dirs = {"a/x", "slow/inner", "stuck/inner", "z/last"},
                            .files = {"a/f.txt"},
                            .slow = {{"slow", 1200}}};
  (stop == Stop::Hang ? options.hanging : options.frozen) = {"stuck"};
  return options;
}

class StalledDrive : public ::testing::Test {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS/MEMOS", "Games"});
    World::make_dirs(world_.c(), {"WORK/SUB"});
    write_bytes(world_.work() / "GO.BAT", kOldGoBat);
    fs::create_directory(s_);
  }
  // Mounts S:; false (and the test skips) where FUSE cannot be mounted.
  bool mount(const StallingFsOptions& options) {
    fs_.emplace(s_, options);
    if (fs_->mounted()) return true;
    skip_reason_ = fs_->error();
    return false;
  }
  std::string dosdrives() const { return world_.dosdrives("S=" + s_.string()); }
  // The program on a terminal, S: in its drive table.
  Launch menu_launch() const {
    Launch launch = world_.launch();
    launch.dosdrives = dosdrives();
    return launch;
  }
  std::unique_ptr<PipedRun> start_update() const {
    return std::make_unique<PipedRun>("pathkite", std::vector<std::string>{"--update"}, world_.work(),
                                      dosdrives());
  }
  // GO.BAT as --update writes it from the drives given, without S:.
  std::string go_bat_without_s(const std::string& scanner) {
    world_.save_settings(scanner + "\r\nT:\\BIN\r\nDC\r\n");
    const UpdateResult alone = run_update(world_, dosdrives());
    EXPECT_EQ(alone.status.code, 0) << alone.err;
    const std::string go_bat = file_bytes(world_.work() / "GO.BAT");
    write_bytes(world_.work() / "GO.BAT", kOldGoBat);
    return go_bat;
  }

  // Waits until the listing names a directory of S: (its scan has begun to
  // write), or the deadline passes.
  bool listing_holds_part_of_s() const {
    for (const auto end = Clock::now() + kDeadline; Clock::now() < end; std::this_thread::sleep_for(5ms)) {
      if (file_bytes(world_.work() / "temp.fil").find("S:\\") != std::string::npos) return true;
    }
    return false;
  }

  // A jump to either block of S: (GO.BAT as write_jump_go_bat has it) says
  // in one line that the drive does not answer, within the bound; the block
  // of D: still leads where it did.
  void jumps_into_it_say_it_does_not_answer() const {
    for (const char* name : {"INNER", "inside"}) {
      SCOPED_TRACE(name);
      const auto start = Clock::now();
      PipedRun jump("pathkite", {"--jump", world_.work().string(), "--", name}, world_.work(), dosdrives());
      const std::optional<ExitStatus> status = jump.wait(6s);
      ASSERT_TRUE(status) << "the jump stuck";
      EXPECT_EQ(status->code, 1);
      EXPECT_EQ(jump.out(), "");
      EXPECT_EQ(jump.err(), "Drive S: does not answer; try again when it does\n");
      EXPECT_LT(Clock::now() - start, 5s);
    }
    PipedRun memos("pathkite", {"--jump", world_.work().string(), "--", "MEMOS"}, world_.work(), dosdrives());
    ASSERT_TRUE(memos.wait(2s));
    EXPECT_EQ(memos.out(), (world_.d() / "DOCS" / "MEMOS").string() + "/");
  }

  World world_;
  TempDir s_dir_;
  fs::path s_ = s_dir_.path() / "S";
  std::optional<StallingFs> fs_;
  std::string skip_reason_;
};

TEST_F(StalledDrive, UpdatePassesItOverNamesItAndWritesTheOtherDrivesByteForByte) {
  const StallLimit limit("2");
  for (const Stop stop : {Stop::Hang, Stop::Freeze}) {
    for (const std::string scanner : {"LD", "CHKDSK"}) {
      SCOPED_TRACE(std::string(stop_name(stop)) + " " + scanner);
      if (!mount(stalling_drive(stop))) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
      const std::string alone = go_bat_without_s(scanner);
      ASSERT_NE(alone, kOldGoBat);
      world_.save_settings(scanner + "\r\nT:\\BIN\r\nDSC\r\n");
      const auto start = Clock::now();
      auto update = start_update();
      ASSERT_TRUE(listing_holds_part_of_s()) << "the scanner wrote nothing of S: before it stalled";
      const std::optional<ExitStatus> status = update->wait();
      ASSERT_TRUE(status);
      EXPECT_EQ(status->code, 3) << "written without a drive";
      EXPECT_EQ(update->err(), "pathkite: drive S: does not answer: passed over\n");
      // What S: listed before it stalled is not in GO.BAT.
      EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), alone);
      EXPECT_LT(Clock::now() - start, 8s);
      EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
      fs_.reset();
    }
  }
}

TEST_F(StalledDrive, ADriveWhoseRootDoesNotAnswerIsPassedOverAfterAFewSeconds) {
  if (!mount({.dirs = {"a"}, .frozen = {""}})) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
  const std::string alone = go_bat_without_s("LD");
  world_.save_settings("LD\r\nT:\\BIN\r\nDSC\r\n");
  const auto start = Clock::now();
  const UpdateResult update = run_update(world_, dosdrives());
  EXPECT_EQ(update.status.code, 3);
  EXPECT_EQ(update.err, "pathkite: drive S: does not answer: passed over\n");
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), alone);
  EXPECT_LT(Clock::now() - start, 6s);
}

// A scanner given up on that the kernel lets go later, or that left a
// program behind it, writes to a listing that no longer has a name: the
// next drive's listing and GO.BAT get nothing of it.
TEST(GivenUpScanner, AddsNothingLaterToTheListingOfTheNextDrive) {
  const StallLimit limit("1");
  World world;
  TempDir e;
  World::make_dirs(world.d(), {"D1", "D2", "D3", "D4"});
  // On E: a line, then a program of its own session (out of reach of the
  // end of the scanner's group) that writes another line 1.5 s later, while
  // D: is scanned; on D: a line every half second for 2 s.
  world.fake_scanner("LATE",
                     "case \"$DOSCD\" in\n"
                     "  E:*) printf '%s\\r\\n' 'E:\\EARLY'\n"
                     "       setsid sh -c \"sleep 1.5; printf '%s\\r\\n' 'E:\\LATE'\" &\n"
                     "       exec sleep 30 ;;\n"
                     "  *) for i in 1 2 3 4; do printf '%s\\r\\n' \"D:\\D$i\"; sleep 0.5; done ;;\n"
                     "esac");
  world.save_settings("LD\r\nT:\\LATE\r\nED\r\n");
  const UpdateResult update = run_update(world, world.dosdrives("E=" + e.path().string()));
  EXPECT_EQ(update.status.code, 3);
  EXPECT_EQ(update.err, "pathkite: drive E: does not answer: passed over\n");
  std::string blocks;
  for (const char* d : {"D1", "D2", "D3", "D4"})
    blocks += std::string(":") + d + "\r\nD:\r\nCD \\" + d + "\r\nGOTO END\r\n";
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), test::go_bat_text(blocks));
}

TEST_F(StalledDrive, UpdateSaysInOneLineThatTheScannerPathDoesNotAnswerAfterAFewSeconds) {
  if (!mount({.dirs = {"BIN"}, .frozen = {""}})) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
  world_.save_settings("LD\r\nS:\\BIN\r\nD\r\n");
  const auto start = Clock::now();
  const UpdateResult update = run_update(world_, dosdrives());
  EXPECT_EQ(update.status.code, 1);
  EXPECT_EQ(update.err,
            "pathkite: the scanner path S:\\BIN of PATHKITE.SET does not answer (a drive whose server or disk has "
            "gone): try again when it does\n");
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kOldGoBat);
  EXPECT_LT(Clock::now() - start, 6s);
}

TEST_F(StalledDrive, SetupSaysAScannerPathThatDoesNotAnswerIsNotFoundAfterAFewSeconds) {
  if (!mount({.dirs = {"BIN"}, .frozen = {""}})) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
  const std::string saved = "LD\r\nT:\\BIN\r\nD\r\n";
  world_.save_settings(saved);
  PtySession s(menu_launch());
  ASSERT_TRUE(main_menu_ready(s));
  s.send("2");
  ASSERT_TRUE(shows(s, 11, 48, "LD"));
  s.send("1");
  ASSERT_TRUE(shows(s, 15, 15, "TYPE HERE =\x10"));
  s.send("s:\\bin\r");
  const auto start = Clock::now();
  ASSERT_TRUE(shows(s, 15, 27, "ERROR: Path/File not found!"));
  EXPECT_LT(Clock::now() - start, 6s);
  s.send(" ");
  ASSERT_TRUE(main_menu_ready(s));
  EXPECT_EQ(world_.settings(), saved);
  EXPECT_TRUE(exits_through_the_menu(s));
}

TEST_F(StalledDrive, ADriveThatAnswersSlowlyIsScannedWhole) {
  const StallLimit limit("2");
  // Each level takes 1 s to list: 4 s in all, more than the stall limit,
  // while the listing grows at every level.
  if (!mount({.dirs = {"s1/s2/s3/s4"},
              .slow = {{"s1", 1000}, {"s1/s2", 1000}, {"s1/s2/s3", 1000}, {"s1/s2/s3/s4", 1000}}}))
    GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
  world_.save_settings("LD\r\nT:\\BIN\r\nS\r\n");
  const UpdateResult update = run_update(world_, dosdrives());
  EXPECT_EQ(update.status.code, 0);
  EXPECT_EQ(update.err, "");
  EXPECT_NE(file_bytes(world_.work() / "GO.BAT").find(":s4\r\nS:\r\nCD \\s1\\s2\\s3\\s4\r\n"), std::string::npos)
      << file_bytes(world_.work() / "GO.BAT");
}

class StalledDriveSignal : public StalledDrive, public ::testing::WithParamInterface<int> {};

TEST_P(StalledDriveSignal, EndsTheUpdateWithinASecondWithTheLockFreeAndTheOldGoBat) {
  const int sig = GetParam();
  if (!mount(stalling_drive(Stop::Freeze))) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
  world_.save_settings("LD\r\nT:\\BIN\r\nDSC\r\n");
  auto update = start_update();
  ASSERT_TRUE(fs_->wait_until_waiting("stuck", kDeadline));
  update->signal(sig);
  const std::optional<ExitStatus> status = update->wait(1s);
  ASSERT_TRUE(status) << "still running a second after the signal";
  EXPECT_EQ(status->code, 128 + sig);
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kOldGoBat);
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
  // The lock went with the program, though its scanner still waits.
  world_.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
  const UpdateResult next = run_update(world_, dosdrives());
  EXPECT_EQ(next.status.code, 0) << next.err;
}

std::string signal_name(const ::testing::TestParamInfo<int>& info) { return sigabbrev_np(info.param); }

INSTANTIATE_TEST_SUITE_P(Signals, StalledDriveSignal, ::testing::Values(SIGTERM, SIGINT, SIGHUP), signal_name);

TEST_F(StalledDrive, TheMenusCreateUpdatePassesItOverAndWritesTheOtherDrives) {
  const StallLimit limit("2");
  if (!mount(stalling_drive(Stop::Freeze))) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
  const std::string alone = go_bat_without_s("LD");
  world_.save_settings("LD\r\nT:\\BIN\r\nDSC\r\n");
  EXPECT_EQ(menu_go_bat(world_, dosdrives()), alone);
}

TEST_F(StalledDrive, ASignalEndsTheMenuWithinASecondWhileTheScannerCannotEnd) {
  if (!mount(stalling_drive(Stop::Freeze))) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
  world_.save_settings("LD\r\nT:\\BIN\r\nDSC\r\n");
  PtySession s(menu_launch());
  ASSERT_TRUE(main_menu_ready(s));
  s.send("1");
  ASSERT_TRUE(fs_->wait_until_waiting("stuck", kDeadline));
  ::kill(s.pid(), SIGTERM);
  const std::optional<ExitStatus> status = s.wait_exit(1s);
  ASSERT_TRUE(status) << "still running a second after the signal";
  EXPECT_EQ(status->code, 128 + SIGTERM);
  EXPECT_TRUE(terminal_restored(s));
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kOldGoBat);
  EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
}

// GO.BAT with a block for a directory of S:, and one of D:.
void write_jump_go_bat(const World& world) {
  write_bytes(world.work() / "GO.BAT", test::go_bat_text(":INNER\r\nS:\r\nCD \\STUCK\\INNER\r\nGOTO END\r\n"
                                                        ":INSIDE\r\nS:\r\nCD \\STUCK\r\nGOTO END\r\n"
                                                        ":MEMOS\r\nD:\r\nCD \\DOCS\\MEMOS\r\nGOTO END\r\n"));
}

TEST_F(StalledDrive, GoIntoItSaysInOneLineThatTheDriveDoesNotAnswer) {
  for (const Stop stop : {Stop::Hang, Stop::Freeze}) {
    SCOPED_TRACE(stop_name(stop));
    if (!mount(stalling_drive(stop))) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
    write_jump_go_bat(world_);
    jumps_into_it_say_it_does_not_answer();
    // Completion reads GO.BAT alone.
    PipedRun complete("pathkite", {"--complete", world_.work().string(), "--", "IN"}, world_.work(), dosdrives());
    ASSERT_TRUE(complete.wait(1s)) << "completion touched the drive";
    EXPECT_EQ(complete.out(), "INNER\nINSIDE\n");
    fs_.reset();
  }
}

// The same through GO.IDX's blocks, which the first Tab makes: the light
// check of the block reached is bounded as the child that follows blocks.
TEST_F(StalledDrive, GoIntoItThroughTheIndexSaysInOneLineThatTheDriveDoesNotAnswer) {
  if (!mount(stalling_drive(Stop::Hang))) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
  write_jump_go_bat(world_);
  PipedRun complete("pathkite", {"--complete", world_.work().string(), "--", "IN"}, world_.work(), dosdrives());
  ASSERT_TRUE(complete.wait(2s)) << "completion touched the drive";
  ASSERT_TRUE(std::filesystem::exists(world_.work() / "GO.IDX"));
  jumps_into_it_say_it_does_not_answer();
}

// Ctrl-C while the directory chosen in the chooser is looked at on a drive
// that does not answer ends the jump at once, as any signal ends go -i.
TEST_F(StalledDrive, CtrlCWhileTheChosenDirectoryIsLookedAtEndsTheJump) {
  if (!mount(stalling_drive(Stop::Hang))) GTEST_SKIP() << "FUSE cannot be mounted here: " << skip_reason_;
  write_jump_go_bat(world_);
  Launch launch;
  launch.args = {"--jump", world_.work().string(), "--", "-i", "INNER"};
  launch.cwd = world_.work();
  launch.dosdrives = dosdrives();
  PtySession session(launch);
  ASSERT_TRUE(session.wait_for_text(3, 30, "THE PATHKITE PROGRAM")) << session.screen_text();
  session.send("\r");
  ASSERT_TRUE(session.wait_until([&] { return session.screen_text().find("THE PATHKITE PROGRAM") == std::string::npos; }));
  ASSERT_TRUE(fs_->wait_until_waiting("stuck", 2s));
  session.send("\x03");
  const std::optional<ExitStatus> status = session.wait_exit(2s);
  ASSERT_TRUE(status) << "the jump stuck";
  EXPECT_EQ(status->code, 128 + SIGINT) << session.screen_text();
  EXPECT_EQ(session.screen_text().find("cannot handle"), std::string::npos) << session.screen_text();
}

}  // namespace
}  // namespace pk::e2e::flows
