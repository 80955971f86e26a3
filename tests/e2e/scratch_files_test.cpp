// The scratch files of a run in a directory that others may write: links
// put at their names lead no write elsewhere, whichever way the program
// runs.

#include <atomic>
#include <thread>

#include "e2e/update_support.h"

namespace pk::e2e::flows {
namespace {

const std::string kGoBat =
    test::go_bat_text(test::go_bat_block("\\", 'D', "\\") + test::go_bat_block("DOCS", 'D', "\\DOCS"));

// A scratch file's name, and the file of the start-up directory that a link
// there points at: one that is there, or (dangling) one that is not.
struct PlantedLink {
  const char* scratch;
  const char* target;
  bool dangling;
};

constexpr PlantedLink kLinks[] = {
    {"$$$$$$$$.$$$", "CAPTURED.TXT", false},
    {"$$$$$$$$.$$$", "MADE.TXT", true},
    {"--------.---", "PROBED.TXT", false},
    {"--------", "PROBED2.TXT", false},
    {"TEMP.FIL", "LISTED.TXT", false},
};

const char* const kVictim = "a file of its own\r\n";

class PlantedLinks : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    World::make_dirs(world_.d(), {"DOCS"});
    world_.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
  }
  void plant(const PlantedLink& link) const {
    fs::remove(world_.work() / link.scratch);
    if (!link.dangling) write_bytes(world_.work() / link.target, kVictim);
    fs::create_symlink(link.target, world_.work() / link.scratch);
  }
  // The menu's start and Create/Update, or --update.
  void run_create_update() const {
    if (!GetParam()) {
      const UpdateResult update = run_update(world_, world_.dosdrives());
      EXPECT_EQ(update.status.code, 0) << update.err;
      return;
    }
    auto session = world_.start();
    PtySession& s = *session;
    ASSERT_TRUE(main_menu_ready(s));
    create_update_from_menu(s, world_);
    EXPECT_TRUE(exits_through_the_menu(s));
  }

  World world_;
};

TEST_P(PlantedLinks, LeadNoWriteElsewhereAndGoWithTheRun) {
  for (const PlantedLink& link : kLinks) {
    SCOPED_TRACE(std::string(link.scratch) + " -> " + link.target);
    plant(link);
    run_create_update();
    const fs::path target = world_.work() / link.target;
    if (link.dangling) {
      EXPECT_FALSE(fs::exists(target)) << "made through the link";
    } else {
      EXPECT_EQ(file_bytes(target), kVictim);
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(world_.work() / link.scratch)));
    EXPECT_EQ(file_bytes(world_.work() / "GO.BAT"), kGoBat);
    EXPECT_TRUE(world_.stray_files().empty()) << ::testing::PrintToString(world_.stray_files());
  }
}

std::string run_name(const ::testing::TestParamInfo<bool>& info) { return info.param ? "Menu" : "Update"; }

INSTANTIATE_TEST_SUITE_P(Runs, PlantedLinks, ::testing::Bool(), run_name);

// Menu starts beside a loop of updates in the same directory, several at
// once: every start reaches the main menu and every update writes GO.BAT.
constexpr int kRounds = 6;
constexpr int kMenusAtOnce = 3;
constexpr int kMostUpdates = 1000;

TEST(StartsBesideUpdates, NoMenuStartAndNoUpdateFails) {
  World world;
  World::make_dirs(world.d(), {"DOCS"});
  world.save_settings("LD\r\nT:\\BIN\r\nD\r\n");
  std::atomic<bool> menus_done{false};
  std::vector<std::string> update_failures;
  int updates = 0;
  std::thread updating([&] {
    while (!menus_done && updates < kMostUpdates) {
      const UpdateResult update = run_update(world, world.dosdrives());
      ++updates;
      if (update.status.code != 0 || !update.err.empty()) update_failures.push_back(update.err);
    }
  });
  int menus_failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<std::unique_ptr<PtySession>> sessions;
    for (int i = 0; i < kMenusAtOnce; ++i) sessions.push_back(world.start());
    for (auto& session : sessions) {
      const bool ready = main_menu_ready(*session) && exits_through_the_menu(*session);
      if (!ready) {
        ++menus_failed;
        ADD_FAILURE() << session->screen_text();
      }
    }
  }
  menus_done = true;
  updating.join();
  EXPECT_EQ(menus_failed, 0) << "of " << kRounds * kMenusAtOnce << " menu starts";
  EXPECT_TRUE(update_failures.empty()) << updates << " updates; " << ::testing::PrintToString(update_failures);
  EXPECT_GT(updates, 0);
  EXPECT_EQ(file_bytes(world.work() / "GO.BAT"), kGoBat);
  EXPECT_TRUE(world.stray_files().empty()) << ::testing::PrintToString(world.stray_files());
}

}  // namespace
}  // namespace pk::e2e::flows
