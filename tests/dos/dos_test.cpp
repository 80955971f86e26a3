#include "dos/dos.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "dos/dos_fixture.h"
#include "dos/error.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;

int error_number(const std::function<void()>& action) {
  try {
    action();
  } catch (const DosError& error) {
    return error.number();
  }
  return 0;
}

class DosMachine : public ::testing::Test, public DosDrives {};

TEST_F(DosMachine, StartsFromTheHostDirectoryThroughTheLongestDrivePrefix) {
  std::filesystem::create_directories(host('C', "WORK/SUB"));
  const auto table = DriveTable::parse("C=" + c_root.str() + ";E=" + (c_root.path() / "WORK").string());
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(host('C', "WORK/SUB"));
  const Dos started(table);
  std::filesystem::current_path(old);
  EXPECT_EQ(started.current_drive(), 'E');
  EXPECT_EQ(started.current_directory(), "E:\\SUB");
  EXPECT_EQ(started.current_directory('C'), "C:\\");
}

TEST_F(DosMachine, StartsAtCRootWhenNoDriveHoldsTheHostDirectory) {
  const Dos started(DriveTable::parse("C=" + c_root.str()));
  EXPECT_EQ(started.current_directory(), "C:\\");
}

TEST_F(DosMachine, EveryDriveKeepsItsOwnCurrentDirectory) {
  std::filesystem::create_directories(host('C', "WORK"));
  std::filesystem::create_directories(host('D', "DATA"));
  dos->change_directory("C:\\WORK");
  dos->change_directory("D:\\DATA");
  EXPECT_EQ(dos->current_drive(), 'C');
  EXPECT_EQ(dos->current_directory(), "C:\\WORK");
  dos->change_drive('d');
  EXPECT_EQ(dos->current_directory(), "D:\\DATA");
  EXPECT_EQ(dos->full_path("X.TXT"), "D:\\DATA\\X.TXT");
  EXPECT_EQ(dos->full_path("C:X.TXT"), "C:\\WORK\\X.TXT");
}

TEST_F(DosMachine, NamesAreFoundWithoutRegardToCaseAndShownAsOnDisk) {
  put('C', "Work/temp.fil", "listing");
  EXPECT_EQ(dos->host_path("C:\\WORK\\TEMP.FIL"), host('C', "Work/temp.fil").string());
  dos->change_directory("\\work");
  EXPECT_EQ(dos->current_directory(), "C:\\Work");
  EXPECT_TRUE(dos->exists("TEMP.FIL"));
  EXPECT_EQ(dos->open_read("Temp.Fil")->dos_path(), "C:\\Work\\temp.fil");
}

TEST_F(DosMachine, AnExactMatchComesBeforeOtherCases) {
  put('C', "GO.BAT", "upper");
  put('C', "go.bat", "lower");
  EXPECT_EQ(dos->host_path("go.bat"), host('C', "go.bat").string());
  EXPECT_EQ(dos->host_path("GO.BAT"), host('C', "GO.BAT").string());
}

TEST_F(DosMachine, ANewFileKeepsItsNameAsGiven) {
  std::filesystem::create_directories(host('C', "work"));
  auto out = dos->open_write("\\WORK\\New.Txt");
  out->write_line("x");
  out->close();
  EXPECT_TRUE(std::filesystem::exists(host('C', "work/New.Txt")));
  EXPECT_EQ(read('C', "work/New.Txt"), "x\r\n");
}

TEST_F(DosMachine, DoubledBackslashesAndBlanksInNames) {
  put('C', "MY TOOLS/LD.EXE", "x");
  EXPECT_TRUE(dos->exists("C:\\\\MY TOOLS\\\\LD.EXE"));
  EXPECT_TRUE(dos->exists("\\\\my tools\\ld.exe"));
}

TEST_F(DosMachine, HostNamesMeetDosNamesInCp437) {
  std::filesystem::create_directories(host('D', "Müller"));
  dos->change_directory("D:\\M\x81LLER");
  EXPECT_EQ(dos->current_directory('D'), "D:\\M\x81ller");
  EXPECT_EQ(dos->dos_path_of_host(host('D', "Müller").string()), "D:\\M\x81ller");
  EXPECT_EQ(dos->dos_path_of_host(host('D').string()), "D:\\");
  EXPECT_EQ(dos->dos_path_of_host("/nowhere/at/all"), std::nullopt);
}

TEST_F(DosMachine, ChangesToWhatIsNoDirectoryAreMissingPaths) {
  put('C', "FILE.TXT", "x");
  EXPECT_EQ(error_number([&] { dos->change_directory("\\NOSUCH"); }), err::kPathNotFound);
  EXPECT_EQ(error_number([&] { dos->change_directory("\\FILE.TXT"); }), err::kPathNotFound);
  EXPECT_EQ(dos->current_directory(), "C:\\");
}

TEST_F(DosMachine, ADriveThatTheTableLacksIsAMissingPath) {
  EXPECT_EQ(error_number([&] { dos->change_drive('Q'); }), err::kPathNotFound);
  EXPECT_EQ(error_number([&] { dos->change_directory("Q:\\"); }), err::kPathNotFound);
  EXPECT_EQ(error_number([&] { dos->host_path("Q:\\X"); }), err::kPathNotFound);
  EXPECT_EQ(error_number([&] { dos->open_read("Q:\\X"); }), err::kPathNotFound);
  EXPECT_FALSE(dos->exists("Q:\\X"));
  EXPECT_EQ(dos->current_drive(), 'C');
}

TEST_F(DosMachine, ADriveWhoseDirectoryIsGoneIsNotReady) {
  test::TempDir gone;
  const std::string spec = "C=" + c_root.str() + ";F=" + gone.str() + "/removed";
  Dos machine(DriveTable::parse(spec));
  EXPECT_EQ(error_number([&] { machine.change_drive('F'); }), err::kDiskNotReady);
  EXPECT_EQ(error_number([&] { machine.change_directory("F:\\"); }), err::kDiskNotReady);
  EXPECT_EQ(error_number([&] { machine.open_write("F:\\X"); }), err::kDiskNotReady);
  EXPECT_FALSE(machine.exists("F:\\"));
}

TEST_F(DosMachine, ErrorsCarryTheOperationAndTheDosPath) {
  try {
    dos->open_read("\\MISSING.TXT");
    FAIL();
  } catch (const DosError& error) {
    EXPECT_EQ(error.number(), err::kFileNotFound);
    EXPECT_EQ(error.path(), "C:\\MISSING.TXT");
    EXPECT_EQ(error.operation(), "opening");
  }
}

TEST_F(DosMachine, OpeningForReadingTellsAMissingFileFromAMissingPath) {
  EXPECT_EQ(error_number([&] { dos->open_read("NOFILE.TXT"); }), err::kFileNotFound);
  EXPECT_EQ(error_number([&] { dos->open_read("\\NODIR\\NOFILE.TXT"); }), err::kPathNotFound);
  std::filesystem::create_directories(host('C', "ADIR"));
  EXPECT_EQ(error_number([&] { dos->open_read("ADIR"); }), err::kPathFileAccessError);
}

TEST_F(DosMachine, WritingBelowAFileIsAMissingPath) {
  put('C', "PLAIN", "x");
  EXPECT_EQ(error_number([&] { dos->open_write("\\PLAIN\\X.TXT"); }), err::kPathNotFound);
}

TEST_F(DosMachine, RemovingFiles) {
  put('C', "Temp.Fil", "x");
  dos->remove_file("TEMP.FIL");
  EXPECT_FALSE(std::filesystem::exists(host('C', "Temp.Fil")));
  EXPECT_EQ(error_number([&] { dos->remove_file("TEMP.FIL"); }), err::kFileNotFound);
}

TEST_F(DosMachine, ReadWriteAppend) {
  {
    auto out = dos->open_write("A.TXT");
    out->write_line("one");
    out->close();
  }
  {
    auto out = dos->open_append("a.txt");
    out->write("two");
    out->close();
  }
  auto in = dos->open_read("A.TXT");
  char buf[64];
  const std::size_t got = in->read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, got), "one\r\ntwo");
  EXPECT_EQ(in->read(buf, sizeof buf), 0u);
  auto again = dos->open_write("A.TXT");
  again->close();
  EXPECT_EQ(read('C', "A.TXT"), "");
}

TEST_F(DosMachine, OutputIsBufferedUntilTheBufferFillsOrTheFileCloses) {
  auto out = dos->open_write("BIG.TXT");
  out->write(std::string(1000, 'a'));
  EXPECT_EQ(std::filesystem::file_size(host('C', "BIG.TXT")), 0u);
  out->write(std::string(70000, 'b'));
  EXPECT_GE(std::filesystem::file_size(host('C', "BIG.TXT")), 64u * 1024);
  out->close();
  EXPECT_EQ(std::filesystem::file_size(host('C', "BIG.TXT")), 71000u);
}

TEST_F(DosMachine, ReplacingKeepsTheOldFileUntilTheNewOneIsClosed) {
  put('C', "go.bat", "old\r\n");
  auto out = dos->open_replace("GO.BAT");
  out->write_line("new");
  EXPECT_EQ(read('C', "go.bat"), "old\r\n");
  out->close();
  EXPECT_EQ(read('C', "go.bat"), "new\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c_root.path()), {}), 1);
}

TEST_F(DosMachine, AReplacementNeverClosedLeavesTheOldFileAndNoTemporary) {
  put('C', "GO.BAT", "old\r\n");
  {
    auto out = dos->open_replace("GO.BAT");
    out->write_line("half");
  }
  EXPECT_EQ(read('C', "GO.BAT"), "old\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c_root.path()), {}), 1);
}

TEST_F(DosMachine, ProgramEnvironmentCarriesTheDrivesAndTheCurrentDirectory) {
  const test::dosfix::ScopedEnv stale("DOSCD", "X:\\OLD");
  std::filesystem::create_directories(host('D', "Müller"));
  dos->change_drive('D');
  dos->change_directory("M\x81ller");
  const auto env = dos->program_environment();
  EXPECT_NE(std::find(env.begin(), env.end(), "DOSDRIVES=" + dos->drives().to_spec()), env.end());
  EXPECT_NE(std::find(env.begin(), env.end(), "DOSCD=D:\\Müller"), env.end());
  EXPECT_EQ(std::count_if(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("DOSCD="); }), 1);
  EXPECT_EQ(dos->current_host_directory(), host('D', "Müller").string());
}

}  // namespace
}  // namespace pk::dos
