// pathkite --update after a menu run that set DOSDRIVES: without it, the
// drives that the menu scanned (the record beside GO.BAT); with it, its
// own; a drive of the record that cannot be reached (a status of its own);
// a damaged record; and the note of the most recent Create/Update that both
// leave for the go command.

#include <cstdlib>

#include "e2e/update_support.h"

namespace pk::e2e::flows {
namespace {

constexpr const char* kSettings = "LD\r\nT:\\BIN\r\nCD\r\n";
constexpr const char* kOldGoBat = "@ECHO OFF\r\nECHO the old GO.BAT\r\n";

// The go command's note in a folder of the test's own, for its scope.
class OwnState {
 public:
  OwnState() {
    if (const char* old = std::getenv("XDG_STATE_HOME")) old_ = old;
    ::setenv("XDG_STATE_HOME", dir_.path().c_str(), 1);
  }
  ~OwnState() {
    if (old_) {
      ::setenv("XDG_STATE_HOME", old_->c_str(), 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
  }
  OwnState(const OwnState&) = delete;
  OwnState& operator=(const OwnState&) = delete;
  std::string note() const { return file_bytes(dir_.path() / "pathkite/go-bat-directory"); }
  void forget() const { fs::remove_all(dir_.path() / "pathkite"); }

 private:
  TempDir dir_;
  std::optional<std::string> old_;
};

class UpdateDrives : public ::testing::Test {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS/MEMOS", "Games"});
    world_.save_settings(kSettings);
    from_menu_ = menu_go_bat(world_, world_.dosdrives());
    ASSERT_NE(from_menu_.find(":MEMOS\r\nD:\r\nCD \\DOCS\\MEMOS\r\n"), std::string::npos) << from_menu_;
    write_bytes(world_.work() / "GO.BAT", kOldGoBat);
  }

  OwnState state_;
  World world_;
  std::string from_menu_;
};

// The host's mounts know neither T: nor the world's D:: only the record
// leads this update to the scanner and to the drives of the menu's run.
TEST_F(UpdateDrives, WithoutDosdrivesTheDrivesThatTheMenuScannedAreScannedAgain) {
  EXPECT_EQ(state_.note(), world_.work().string() + "\n") << "the menu's run";
  state_.forget();
  const UpdateResult update = run_update(world_, std::nullopt);
  EXPECT_EQ(update.status.code, 0) << update.err;
  EXPECT_EQ(update.err, "");
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), from_menu_);
  EXPECT_EQ(state_.note(), world_.work().string() + "\n") << "the update's run";
}

// DOSDRIVES set for the update is its table, and the record follows it.
TEST_F(UpdateDrives, DosdrivesSetForTheUpdateWinsAndIsRecorded) {
  TempDir other;
  World::make_dirs(other.path(), {"ELSEWHERE"});
  const std::string drives =
      "C=" + world_.c().string() + ";D=" + other.str() + ";T=" + world_.t().string();
  const UpdateResult update = run_update(world_, drives);
  EXPECT_EQ(update.status.code, 0) << update.err;
  const std::string go_bat = file_bytes(world_.work() / "GO.BAT");
  EXPECT_NE(go_bat.find(":ELSEWHERE\r\nD:\r\n"), std::string::npos) << go_bat;
  EXPECT_EQ(go_bat.find(":MEMOS"), std::string::npos) << go_bat;
  EXPECT_NE(file_bytes(world_.work() / "PATHKITE.DRV").find("D=" + other.str() + "\r\n"), std::string::npos);
}

// A drive of the record that does not answer is named and passed over, and
// the status says that GO.BAT was written without it.
TEST_F(UpdateDrives, ARecordedDriveThatCannotBeReachedEndsWithStatusThree) {
  const fs::path moved = world_.d().string() + ".away";
  fs::rename(world_.d(), moved);
  const UpdateResult update = run_update(world_, std::nullopt);
  fs::rename(moved, world_.d());
  EXPECT_EQ(update.status.code, 3);
  EXPECT_EQ(update.err, "pathkite: drive D: could not be reached (Disk not ready): passed over\n");
  const std::string go_bat = file_bytes(world_.work() / "GO.BAT");
  EXPECT_NE(go_bat.find(":WORK\r\nC:\r\n"), std::string::npos) << go_bat;
  EXPECT_EQ(go_bat.find("D:\r\n"), std::string::npos) << go_bat;
}

// A damaged record is not guessed past: one line, status 1, the old GO.BAT.
TEST_F(UpdateDrives, ADamagedRecordFailsInOneLineAndKeepsTheOldGoBat) {
  write_bytes(world_.work() / "PATHKITE.DRV", "; drives\r\nC=relative\r\n");
  const UpdateResult update = run_update(world_, std::nullopt);
  EXPECT_EQ(update.status.code, 1);
  EXPECT_EQ(update.err,
            "pathkite: PATHKITE.DRV: the drive record holds a directory that is not absolute; set DOSDRIVES for the "
            "update, or run Create/Update in the menu to record the drives anew\n");
  EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kOldGoBat);
}

}  // namespace
}  // namespace pk::e2e::flows
