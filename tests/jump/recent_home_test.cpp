// The note of the most recent Create/Update's directory: where it is kept,
// how it is made (folders 0700, the file 0600, renamed into place), and
// that whatever else stands in its place is read as no note, never waited
// for and never followed.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dos/dos_fixture.h"
#include "jump/recent_home.h"
#include "support/temp_dir.h"

namespace pk::jump {
namespace {

namespace fs = std::filesystem;
using test::dosfix::ScopedEnv;

mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class RecentHome : public ::testing::Test {
 protected:
  test::TempDir place_;
  fs::path state_ = place_.path() / "state";
  ScopedEnv xdg_{"XDG_STATE_HOME", state_.c_str()};
  fs::path note() const { return state_ / "pathkite/go-bat-directory"; }
};

TEST_F(RecentHome, ANoteIsReadBackAndTheLastOneWins) {
  EXPECT_EQ(note_recent_home("/home/ann/work"), std::nullopt);
  EXPECT_EQ(recent_home().dir, "/home/ann/work");
  EXPECT_EQ(note_recent_home("/srv/it's here; $(x)"), std::nullopt);
  EXPECT_EQ(recent_home().dir, "/srv/it's here; $(x)");
  EXPECT_EQ(test::read_host_file(note()), "/srv/it's here; $(x)\n");
  // Only the note is left: no partial file beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(note().parent_path()), fs::directory_iterator()), 1);
}

TEST_F(RecentHome, ANoteThatNamesTheDirectoryAlreadyIsLeftAsItIs) {
  const auto inode = [&] {
    struct stat info {};
    EXPECT_EQ(::stat(note().c_str(), &info), 0);
    return info.st_ino;
  };
  ASSERT_EQ(note_recent_home("/home/ann/work"), std::nullopt);
  const ino_t first = inode();
  EXPECT_EQ(note_recent_home("/home/ann/work"), std::nullopt);
  EXPECT_EQ(inode(), first) << "the same note was written again";
  // A directory that only begins like it is another note.
  EXPECT_EQ(note_recent_home("/home/ann/wor"), std::nullopt);
  EXPECT_NE(inode(), first);
  EXPECT_EQ(recent_home().dir, "/home/ann/wor");
}

TEST_F(RecentHome, TheFoldersAreMadeForItsOwnerOnlyAndTheNoteToo) {
  const mode_t old_mask = ::umask(0);
  EXPECT_EQ(note_recent_home("/w"), std::nullopt);
  ::umask(old_mask);
  EXPECT_EQ(mode_of(state_), 0700u);
  EXPECT_EQ(mode_of(state_ / "pathkite"), 0700u);
  EXPECT_EQ(mode_of(note()), 0600u);
}

TEST_F(RecentHome, WithoutXdgStateHomeItIsUnderHome) {
  const ScopedEnv home("HOME", place_.path().c_str());
  for (const char* xdg : {static_cast<const char*>(nullptr), "", "relative/state"}) {
    const ScopedEnv unset("XDG_STATE_HOME", xdg);
    EXPECT_EQ(state_directory(), (place_.path() / ".local/state/pathkite").string());
  }
  const ScopedEnv no_home("HOME", nullptr);
  const ScopedEnv no_xdg("XDG_STATE_HOME", nullptr);
  EXPECT_EQ(state_directory(), "");
  EXPECT_NE(note_recent_home("/w"), std::nullopt);
  EXPECT_NE(recent_home().error, "");
}

TEST_F(RecentHome, NoneYetSaysHowToMakeOne) {
  const auto recent = recent_home();
  EXPECT_EQ(recent.dir, "");
  EXPECT_NE(recent.error.find("No GO.BAT has been made yet"), std::string::npos) << recent.error;
  EXPECT_NE(recent.error.find("pathkite --update"), std::string::npos) << recent.error;
  EXPECT_EQ(recent.error.find('\n'), std::string::npos);
}

// What stands in the note's place is no note: a second line, a relative
// path, a control byte, no line end, a file too long, a directory, a FIFO
// (not waited for), a symbolic link (not followed).
TEST_F(RecentHome, AnythingButOneAbsolutePathOnOneLineIsNoNote) {
  fs::create_directories(note().parent_path());
  test::write_host_file(place_.path() / "target", "/elsewhere\n");
  const std::string kinds[] = {"two lines", "relative", "control", "no line end", "too long",
                               "directory", "fifo", "symlink"};
  for (const std::string& kind : kinds) {
    SCOPED_TRACE(kind);
    fs::remove_all(note());
    if (kind == "two lines") test::write_host_file(note(), "/a\n/b\n");
    if (kind == "relative") test::write_host_file(note(), "work\n");
    if (kind == "control") test::write_host_file(note(), "/a\x1b]0;x\x07\n");
    if (kind == "no line end") test::write_host_file(note(), "/a");
    if (kind == "too long") test::write_host_file(note(), "/" + std::string(9000, 'a') + "\n");
    if (kind == "directory") fs::create_directory(note());
    if (kind == "fifo") {
      ASSERT_EQ(::mkfifo(note().c_str(), 0600), 0);
    }
    if (kind == "symlink") fs::create_symlink(place_.path() / "target", note());
    ::alarm(20);  // a wait here ends the test run rather than holding it
    const auto recent = recent_home();
    ::alarm(0);
    EXPECT_EQ(recent.dir, "");
    EXPECT_NE(recent.error.find("is not a note of a directory"), std::string::npos) << recent.error;
  }
}

// A folder that others may write could have its note replaced: nothing is
// noted there. A symbolic link in the folder's place is not followed.
TEST_F(RecentHome, AFolderThatOthersMayWriteOrALinkGetsNoNote) {
  fs::create_directories(state_ / "pathkite");
  ::chmod((state_ / "pathkite").c_str(), 0777);
  EXPECT_NE(note_recent_home("/w"), std::nullopt);
  EXPECT_FALSE(fs::exists(note()));
  fs::remove_all(state_ / "pathkite");
  fs::create_directories(place_.path() / "other");
  fs::create_directory_symlink(place_.path() / "other", state_ / "pathkite");
  EXPECT_NE(note_recent_home("/w"), std::nullopt);
  EXPECT_FALSE(fs::exists(place_.path() / "other/go-bat-directory"));
}

}  // namespace
}  // namespace pk::jump
