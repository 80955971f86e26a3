// The start-up directory as both programs take it: refused, with why and
// what to do, when DOS cannot name it or no drive covers it.

#include "dos/start_directory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace pk::dos {
namespace {

// A start-up directory that DOS cannot name is refused, with what to do;
// one that it can is taken.
TEST(StartDirectoryRefusal, SaysWhyAndWhatToDoForEveryDirectoryThatDOSCannotName) {
  const DriveTable table = DriveTable::parse("C=/srv/c;D=/mnt/d");
  struct Case {
    std::string host_dir;
    const char* why;  // nullptr: taken
  };
  const Case cases[] = {
      {"/srv/c/work", nullptr},
      {"/srv/c/M\xC3\xBCller/A B;C,D", nullptr},
      {"/mnt/d", nullptr},
      {"/elsewhere/x", "no drive of the drive table covers it"},
      {"/srv/c/x\" sh -c \"id > PWNED\" \"y", "double quote"},
      {"/srv/c/line\nfeed", "control character"},
      {"/srv/c/carriage\rreturn", "control character"},
      {"/srv/c/a\tb", "control character"},
      {"/srv/c/trailing ", "ends in a blank"},
      {"/srv/c/back\\slash", "backslash"},
      {"/srv/c/\xE4\xB8\xAD", "code page 437"},
      {"/srv/c/not\xFFutf8", "not UTF-8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host_dir);
    const std::string refusal = start_directory_refusal(table, c.host_dir);
    if (!c.why) {
      EXPECT_EQ(refusal, "");
      continue;
    }
    EXPECT_NE(refusal.find(c.why), std::string::npos) << refusal;
    EXPECT_NE(refusal.find("DOSDRIVES"), std::string::npos) << refusal;
    // Nothing of the name reaches the terminal raw.
    for (char ch : refusal) EXPECT_FALSE(static_cast<unsigned char>(ch) < 0x20 && ch != '\n') << refusal;
    EXPECT_EQ(refusal.find('\xFF'), std::string::npos);
  }
  EXPECT_NE(start_directory_refusal(table, "/elsewhere/x").find("DOSDRIVES='C=/srv/c;D=/mnt/d;E=/elsewhere/x'"),
            std::string::npos);
}

// The working directory as main reads it: one that is gone (getcwd failed)
// is refused with the reason, one that DOS can name is taken.
TEST(StartDirectoryRefusal, OfTheWorkingDirectoryAsMainReadsIt) {
  const DriveTable table = DriveTable::parse("C=/srv/c");
  const std::string gone = start_directory_refusal(table, WorkingDirectory{"", ENOENT});
  EXPECT_NE(gone.find("cannot work in the directory it was started from: No such file or directory"),
            std::string::npos)
      << gone;
  EXPECT_NE(gone.find("Start it again from a directory that exists."), std::string::npos) << gone;
  EXPECT_EQ(start_directory_refusal(table, WorkingDirectory{"/srv/c/work", 0}), "");
  EXPECT_NE(start_directory_refusal(table, WorkingDirectory{"/elsewhere", 0}).find("no drive"),
            std::string::npos);
}

}  // namespace
}  // namespace pk::dos
