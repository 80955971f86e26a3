/*
 * Builds drive tables, which pair DOS letters with host directories, from a DOSDRIVES string,
 * mountinfo text, the environment and the variables given to a started program, and checks what
 * comes back. The parse cases work on text alone, while the mount cases create temporary
 * directories for mountinfo lines to point at. The handover cases go furthest: a table goes into
 * Dos, comes out as a program's environment, and is read back from there and by a started scanner.
 */
#include "dos/drives.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "dos/dos.h"
#include "dos/dos_fixture.h"
#include "scanners/run_program.h"
#include "support/test_context.h"

namespace pk::dos {
namespace {

// The slash that ends /mnt/data/ is removed, but a root of / stays as it is. Asking for the root
// of a letter without a drive gives an empty string, not an exception.
TEST(DriveTableParse, ReadsLettersInEitherCase) {
  const DriveTable table = DriveTable::parse("C=/;d=/mnt/data/");
  EXPECT_TRUE(table.has('C'));
  EXPECT_TRUE(table.has('d'));
  EXPECT_EQ(table.root('c'), "/");
  EXPECT_EQ(table.root('D'), "/mnt/data");
  EXPECT_FALSE(table.has('E'));
  EXPECT_EQ(table.root('E'), "");
  EXPECT_EQ(table.to_dosdrives(), "C=/;D=/mnt/data");
}

// Entries are written in letter order, so Z, C, E go in and C, E, Z come out.
TEST(DriveTableParse, SpecTravelsThroughItsOwnForm) {
  const DriveTable table = DriveTable::parse("Z=/z;C=/c;E=/e");
  EXPECT_EQ(DriveTable::parse(table.to_dosdrives()).to_dosdrives(), "C=/c;E=/e;Z=/z");
}

class MalformedDriveTable : public ::testing::TestWithParam<std::string_view> {};

TEST_P(MalformedDriveTable, IsRefusedWithAMessage) {
  try {
    DriveTable::parse(GetParam());
    FAIL() << "accepted " << GetParam();
  } catch (const DriveTableError& error) {
    EXPECT_STRNE(error.what(), "");
  }
}

// An empty spec and a lone ; hold no drive. C=/a;c=/b names one letter twice once case is ignored,
// and C=/;D shows that a good first entry does not carry a broken second one.
INSTANTIATE_TEST_SUITE_P(Cases, MalformedDriveTable,
                         ::testing::Values("", ";", "C", "C=", "C=relative/dir", "1=/x", "CC=/x", "C:/x",
                                           "C=/a;c=/b", "C=/;D"));

TEST(DriveTableParse, MessageNamesTheFault) {
  try {
    DriveTable::parse("C=/a;c=/b");
    FAIL();
  } catch (const DriveTableError& error) {
    EXPECT_NE(std::string(error.what()).find("C:"), std::string::npos) << error.what();
  }
}

TEST(DriveTableMounts, RootIsCThenDiskAndNetworkMountsInMountPointOrder) {
  test::TempDir a, b, c;
  // The nfs4 line has the optional field shared:7 before its dash, so the file system type has to
  // be looked for after the dash, not at a fixed field number.
  const std::string text =
      "26 32 0:24 / /proc rw,relatime - proc proc rw\n"
      "32 2 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
      "40 32 8:2 / " + b.str() + " rw - xfs /dev/sdb rw\n"
      "41 32 0:50 / " + a.str() + " rw shared:7 - nfs4 srv:/x rw\n"
      "42 32 0:51 / " + c.str() + "/tmpfs rw - tmpfs tmpfs rw\n"
      "43 32 0:52 / /sys/fs/cgroup rw - cgroup2 cgroup2 rw\n";
  const DriveTable table = DriveTable::from_mountinfo(text);
  EXPECT_EQ(table.root('C'), "/");
  const std::string first = std::min(a.str(), b.str());
  const std::string second = std::max(a.str(), b.str());
  EXPECT_EQ(table.root('D'), first);
  EXPECT_EQ(table.root('E'), second);
  // Had the proc, tmpfs or cgroup2 line taken a letter too, F would be in use.
  EXPECT_FALSE(table.has('F'));
}

TEST(DriveTableMounts, AFileBoundOverAFileIsNoDrive) {
  test::TempDir dir;
  test::write_host_file(dir.path() / "hosts", "x");
  const DriveTable table = DriveTable::from_mountinfo("50 32 254:0 /etc/hosts " + dir.str() +
                                                      "/hosts rw - ext4 /dev/vda rw\n");
  EXPECT_FALSE(table.has('D'));
}

// mountinfo writes a blank as a backslash and octal 040, which must be decoded before the path
// matches the directory on the disk.
TEST(DriveTableMounts, EscapedBlanksInMountPoints) {
  test::TempDir dir;
  std::filesystem::create_directory(dir.path() / "my disk");
  const DriveTable table = DriveTable::from_mountinfo("50 32 8:1 / " + dir.str() +
                                                      "/my\\040disk rw - vfat /dev/sdc1 rw\n");
  EXPECT_EQ(table.root('D'), dir.str() + "/my disk");
}

TEST(DriveTableMounts, StopsAtZ) {
  test::TempDir dir;
  std::string text;
  for (int i = 0; i < 30; ++i) {
    const auto sub = dir.path() / ("m" + std::to_string(100 + i));
    std::filesystem::create_directory(sub);
    text += "50 32 8:1 / " + sub.string() + " rw - ext4 /dev/sd rw\n";
  }
  const DriveTable table = DriveTable::from_mountinfo(text);
  // C is kept for the root even with no line for it, so the mounts start at D. D to Z is 23
  // letters: m100 gets D, m122 gets Z, and m123 to m129 are left out without an error.
  EXPECT_EQ(table.root('Z'), (dir.path() / "m122").string());
}

TEST(DriveTableEnvironment, TakesDosDrivesWhenSet) {
  const test::dosfix::ScopedEnv env("DOSDRIVES", "C=/tmp;E=/");
  const DriveTable table = DriveTable::from_environment();
  EXPECT_EQ(table.to_dosdrives(), "C=/tmp;E=/");
}

TEST(DriveTableEnvironment, WithoutDosDrivesRootIsC) {
  const test::dosfix::ScopedEnv env("DOSDRIVES", nullptr);
  EXPECT_EQ(DriveTable::from_environment().root('C'), "/");
}

// The views borrow their text, so the vector of strings must outlive the result.
std::vector<std::string_view> views(const std::vector<std::string>& texts) {
  return {texts.begin(), texts.end()};
}

// With DOSDRIVES unset, mounts whose paths hold a ; or an = are drives, and
// the table reaches a started scanner whole; a mount point that is no
// absolute path is no drive.
TEST(DriveTableHandover, MountsWithASemicolonOrAnEqualsSignReachTheScannerWhole) {
  test::TempDir dir;
  const std::string semicolon = dir.str() + "/a;b";
  const std::string equals = dir.str() + "/c=d";
  std::filesystem::create_directories(semicolon + "/INNER");
  std::filesystem::create_directories(equals + "/DEEP");
  const DriveTable table = DriveTable::from_mountinfo(
      "32 2 254:0 / / rw - ext4 /dev/vda rw\n"
      "50 32 8:1 / " + semicolon + " rw - ext4 /dev/sdb rw\n"
      "51 32 8:2 / " + equals + " rw - ext4 /dev/sdc rw\n"
      "52 32 8:3 / relative/x rw - ext4 /dev/sdd rw\n");
  EXPECT_EQ(table.root('D'), semicolon);
  EXPECT_EQ(table.root('E'), equals);
  EXPECT_FALSE(table.has('F'));
  // Written as DOSDRIVES, the semicolon in a;b would split D's entry in two. The equals sign alone
  // does no such harm: the next test has /mnt/x=y fit.
  EXPECT_FALSE(table.fits_dosdrives());

  for (const char drive : {'D', 'E'}) {
    SCOPED_TRACE(drive);
    Dos dos(table);
    dos.change_drive(drive);
    const std::vector<std::string> env = dos.program_environment();
    EXPECT_EQ(std::count_if(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("DOSDRIVES="); }),
              0);
    const auto handed_over = DriveTable::from_handover(views(env));
    ASSERT_TRUE(handed_over);
    EXPECT_EQ(handed_over->root('D'), semicolon);
    EXPECT_EQ(handed_over->root('E'), equals);

    // The scanner starts in the drive's own directory and must list it under the right letter.
    // INNER lies only below D and DEEP only below E, so the output shows which drive was read.
    test::ProgramLaunch launch;
    launch.program = std::string(PK_BUILD_DIR) + "/LD.EXE";
    launch.env = env;
    launch.cwd = dos.current_host_directory();
    const test::ProgramRun run = test::run_program(launch);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string(1, drive) + (drive == 'D' ? ":\\INNER" : ":\\DEEP")), std::string::npos)
        << run.out << run.err;
  }
}

TEST(DriveTableHandover, ReplacesWhatTheProgramInheritedAndKeepsDosDrivesWhenItFits) {
  // A leftover variable for Q in this process must not reach the program as an extra drive.
  const test::dosfix::ScopedEnv stale("DOSDRIVE_Q", "/stale");
  const DriveTable table = DriveTable::parse("C=/;D=/mnt/x=y");
  EXPECT_TRUE(table.fits_dosdrives());
  const std::vector<std::string> env = Dos(table).program_environment();
  EXPECT_EQ(std::count(env.begin(), env.end(), "DOSDRIVES=C=/;D=/mnt/x=y"), 1);
  const auto handed_over = DriveTable::from_handover(views(env));
  ASSERT_TRUE(handed_over);
  EXPECT_EQ(handed_over->to_dosdrives(), "C=/;D=/mnt/x=y");
  // DOSDRIVES alone is no handover and gives no table, even though its value would parse.
  EXPECT_EQ(DriveTable::from_handover({"PATH=/bin", "DOSDRIVES=C=/"}), std::nullopt);
}

}  // namespace
}  // namespace pk::dos
