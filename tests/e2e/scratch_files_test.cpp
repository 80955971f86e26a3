// The scratch files of a run in a directory that others may write: links
// put at their names lead no write elsewhere, whichever way the program
// runs.

#include "e2e/update_support.h"

namespace pk::e2e::flows {
namespace {

const std::string kGoBat =
    std::string(kHead) + ":\\\r\nD:\r\nCD \\\r\nGOTO END\r\n:DOCS\r\nD:\r\nCD \\DOCS\r\nGOTO END\r\n" + kTrailer;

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
    s.send("1");
    ASSERT_TRUE(shows(s, 16, 22, "PRESS ANY KEY TO RETURN TO MAIN MENU"));
    s.send(" ");
    ASSERT_TRUE(main_menu_ready(s));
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

}  // namespace
}  // namespace pk::e2e::flows
