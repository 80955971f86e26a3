/*
 * Drives the DOS layer through its public calls and then looks at the host directories behind the
 * drives, where names, bytes and leftovers show directly. The fixtures inherit DosDrives, so a
 * test starts on fresh directories with C: as the current drive. Failures arrive as DosError, and
 * error_number turns an action into a number that can be compared, 0 meaning that it went through.
 * The tests go from paths and drives to reading, writing and replacing files, then to partial
 * files left by killed runs, and last to scratch files, which refuse what shared files allow.
 */
#include "dos/dos.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <chrono>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>

#include "dos/dos_fixture.h"
#include "dos/error.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;

// Catches DosError alone: another kind of exception passes through and fails the test instead of
// being taken for a DOS error.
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
  // Both drives hold the start directory WORK/SUB. E: is rooted at WORK and so matches the longer
  // prefix, which leaves E:\SUB.
  const auto table = DriveTable::parse("C=" + c_root.str() + ";E=" + (c_root.path() / "WORK").string());
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(host('C', "WORK/SUB"));
  // The working directory is read while the process stands in WORK/SUB. It is put back before the
  // checks, so a failed check cannot leave later tests in a directory that is about to vanish.
  const Dos started({table, process_working_directory().path, {}});
  std::filesystem::current_path(old);
  EXPECT_EQ(started.current_drive(), 'E');
  EXPECT_EQ(started.current_directory(), "E:\\SUB");
  // C: holds the start directory as well, but only the chosen drive takes it up; C: stays at its
  // root.
  EXPECT_EQ(started.current_directory('C'), "C:\\");
}

TEST_F(DosMachine, StartsFromTheStartItIsGivenNotFromTheProcess) {
  std::filesystem::create_directories(host('C', "WORK/SUB"));
  const Dos started({DriveTable::parse("C=" + c_root.str()), host('C', "WORK/SUB").string(), "C:\\BIN; D:\\TOOLS"});
  EXPECT_EQ(started.current_directory(), "C:\\WORK\\SUB");
  // The blank after the semicolon is dropped. D: is not in this machine's table, yet its directory
  // stays in the search path.
  EXPECT_EQ(started.search_path_text(), "C:\\BIN;D:\\TOOLS");
  // Neither the working directory nor DOSPATH of the process counts.
  const test::dosfix::ScopedEnv dos_path("DOSPATH", "C:\\WORK");
  const auto old = std::filesystem::current_path();
  std::filesystem::current_path(host('C', "WORK/SUB"));
  // Built from the table alone, while DOSPATH is set and the process stands in WORK/SUB. Taking up
  // either of them would break one of the two checks that follow.
  const Dos bare(DriveTable::parse("C=" + c_root.str()));
  std::filesystem::current_path(old);
  EXPECT_EQ(bare.current_directory(), "C:\\");
  EXPECT_EQ(bare.search_path_text(), "");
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
  // Changing the directory of D: does not make D: the current drive; that takes change_drive,
  // which accepts a small letter too.
  EXPECT_EQ(dos->current_drive(), 'C');
  EXPECT_EQ(dos->current_directory(), "C:\\WORK");
  dos->change_drive('d');
  EXPECT_EQ(dos->current_directory(), "D:\\DATA");
  EXPECT_EQ(dos->full_path("X.TXT"), "D:\\DATA\\X.TXT");
  // A drive letter with no backslash after it starts from that drive's own directory, so C:X.TXT
  // lies in C:\WORK although D: is current.
  EXPECT_EQ(dos->full_path("C:X.TXT"), "C:\\WORK\\X.TXT");
}

TEST_F(DosMachine, NamesAreFoundWithoutRegardToCaseAndShownAsOnDisk) {
  put('C', "Work/temp.fil", "listing");
  // The answer carries the spelling on disk, not the one asked for; the current directory and an
  // open file's dos_path do the same.
  EXPECT_EQ(dos->host_path("C:\\WORK\\TEMP.FIL"), host('C', "Work/temp.fil").string());
  dos->change_directory("\\work");
  EXPECT_EQ(dos->current_directory(), "C:\\Work");
  EXPECT_TRUE(dos->exists("TEMP.FIL"));
  EXPECT_EQ(dos->open_read("Temp.Fil")->dos_path(), "C:\\Work\\temp.fil");
}

TEST_F(DosMachine, AnExactMatchComesBeforeOtherCases) {
  // These are two files only on a host file system that tells case apart, which this test needs.
  put('C', "GO.BAT", "upper");
  put('C', "go.bat", "lower");
  EXPECT_EQ(dos->host_path("go.bat"), host('C', "go.bat").string());
  EXPECT_EQ(dos->host_path("GO.BAT"), host('C', "GO.BAT").string());
}

TEST_F(DosMachine, ANewFileKeepsItsNameAsGiven) {
  std::filesystem::create_directories(host('C', "work"));
  // The directory exists and is found in any case, so no second one named WORK appears; only the
  // new last part keeps the case it is given in.
  auto out = dos->open_write("\\WORK\\New.Txt");
  out->write_line("x");
  out->close();
  EXPECT_TRUE(std::filesystem::exists(host('C', "work/New.Txt")));
  // write_line ends a line with CR LF, as DOS text has it.
  EXPECT_EQ(read('C', "work/New.Txt"), "x\r\n");
}

TEST_F(DosMachine, DoubledBackslashesAndBlanksInNames) {
  put('C', "MY TOOLS/LD.EXE", "x");
  EXPECT_TRUE(dos->exists("C:\\\\MY TOOLS\\\\LD.EXE"));
  // A doubled backslash counts as one at the start of a path too, where it means the root of the
  // current drive.
  EXPECT_TRUE(dos->exists("\\\\my tools\\ld.exe"));
}

TEST_F(DosMachine, HostNamesMeetDosNamesInCp437) {
  std::filesystem::create_directories(host('D', "Müller"));
  // 0x81 is ü in CP437. The ASCII letters differ in case from the host's, and the host's spelling
  // is what comes back.
  dos->change_directory("D:\\M\x81LLER");
  EXPECT_EQ(dos->current_directory('D'), "D:\\M\x81ller");
  EXPECT_EQ(dos->dos_path_of_host(host('D', "Müller").string()), "D:\\M\x81ller");
  EXPECT_EQ(dos->dos_path_of_host(host('D').string()), "D:\\");
  // A host path outside the drives has no DOS name, which is an ordinary answer here and not an
  // error.
  EXPECT_EQ(dos->dos_path_of_host("/nowhere/at/all"), std::nullopt);
}

TEST_F(DosMachine, ChangesToWhatIsNoDirectoryAreMissingPaths) {
  put('C', "FILE.TXT", "x");
  EXPECT_EQ(error_number([&] { dos->change_directory("\\NOSUCH"); }), err::kPathNotFound);
  EXPECT_EQ(error_number([&] { dos->change_directory("\\FILE.TXT"); }), err::kPathNotFound);
  // A change that fails leaves the current directory as it was.
  EXPECT_EQ(dos->current_directory(), "C:\\");
}

TEST_F(DosMachine, ADriveThatTheTableLacksIsAMissingPath) {
  EXPECT_EQ(error_number([&] { dos->change_drive('Q'); }), err::kPathNotFound);
  EXPECT_EQ(error_number([&] { dos->change_directory("Q:\\"); }), err::kPathNotFound);
  EXPECT_EQ(error_number([&] { dos->host_path("Q:\\X"); }), err::kPathNotFound);
  EXPECT_EQ(error_number([&] { dos->open_read("Q:\\X"); }), err::kPathNotFound);
  // Where the other calls raise an error for an unknown drive, exists simply answers false.
  EXPECT_FALSE(dos->exists("Q:\\X"));
  EXPECT_EQ(dos->current_drive(), 'C');
}

TEST_F(DosMachine, ADriveWhoseDirectoryIsGoneIsNotReady) {
  test::TempDir gone;
  // F: is in the table but its host directory was never made. That is told apart from a letter the
  // table lacks, which gives kPathNotFound.
  const std::string dosdrives = "C=" + c_root.str() + ";F=" + gone.str() + "/removed";
  Dos machine(DriveTable::parse(dosdrives));
  EXPECT_EQ(error_number([&] { machine.change_drive('F'); }), err::kDiskNotReady);
  EXPECT_EQ(error_number([&] { machine.change_directory("F:\\"); }), err::kDiskNotReady);
  EXPECT_EQ(error_number([&] { machine.open_write("F:\\X"); }), err::kDiskNotReady);
  EXPECT_FALSE(machine.exists("F:\\"));
}

TEST_F(DosMachine, ErrorsCarryTheOperationAndTheDosPath) {
  try {
    dos->open_read("\\MISSING.TXT");
    // Reached only when open_read raises nothing; without it the test would then pass with no
    // check made.
    FAIL();
  } catch (const DosError& error) {
    EXPECT_EQ(error.number(), err::kFileNotFound);
    // The file was named without a drive, but the error carries the full path.
    EXPECT_EQ(error.path(), "C:\\MISSING.TXT");
    EXPECT_EQ(error.operation(), "opening");
  }
}

TEST_F(DosMachine, OpeningForReadingTellsAMissingFileFromAMissingPath) {
  EXPECT_EQ(error_number([&] { dos->open_read("NOFILE.TXT"); }), err::kFileNotFound);
  // The directory part decides: where it is missing the path is at fault, and where it exists, as
  // in the line before, the file is.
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
    // The small letters reach the existing A.TXT instead of making a second file, and the new
    // bytes follow its CR LF directly.
    auto out = dos->open_append("a.txt");
    out->write("two");
    out->close();
  }
  auto in = dos->open_read("A.TXT");
  char buf[64];
  const std::size_t got = in->read(buf, sizeof buf);
  EXPECT_EQ(std::string(buf, got), "one\r\ntwo");
  // At the end of the file a read gives 0 bytes and raises nothing.
  EXPECT_EQ(in->read(buf, sizeof buf), 0u);
  // Opening for writing is enough to empty the file; nothing needs to be written.
  auto again = dos->open_write("A.TXT");
  again->close();
  EXPECT_EQ(read('C', "A.TXT"), "");
}

TEST_F(DosMachine, OutputIsBufferedUntilTheBufferFillsOrTheFileCloses) {
  auto out = dos->open_write("BIG.TXT");
  out->write(std::string(1000, 'a'));
  // The host file is there already but still empty, as 1000 bytes fit in the buffer.
  EXPECT_EQ(std::filesystem::file_size(host('C', "BIG.TXT")), 0u);
  out->write(std::string(70000, 'b'));
  // 71000 bytes do not fit in 64 KiB, so part of them must be on the host by now. The check asks
  // for a least size only and leaves open how much stays buffered until the close.
  EXPECT_GE(std::filesystem::file_size(host('C', "BIG.TXT")), 64u * 1024);
  out->close();
  EXPECT_EQ(std::filesystem::file_size(host('C', "BIG.TXT")), 71000u);
}

TEST_F(DosMachine, ReplacingKeepsTheOldFileUntilTheNewOneIsClosed) {
  put('C', "go.bat", "old\r\n");
  auto out = dos->open_replace("GO.BAT");
  out->write_line("new");
  // The old text is still read here, so the new line lies somewhere else until close puts it in
  // place.
  EXPECT_EQ(read('C', "go.bat"), "old\r\n");
  out->close();
  EXPECT_EQ(read('C', "go.bat"), "new\r\n");
  // One entry means that the partial file is gone and that GO.BAT did not appear beside go.bat,
  // whose spelling was kept.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c_root.path()), {}), 1);
}

TEST_F(DosMachine, AReplacementNeverClosedLeavesTheOldFileAndNoTemporary) {
  put('C', "GO.BAT", "old\r\n");
  {
    // The block ends without a close, and the writer's destructor must then drop what was written
    // instead of putting it in place.
    auto out = dos->open_replace("GO.BAT");
    out->write_line("half");
  }
  EXPECT_EQ(read('C', "GO.BAT"), "old\r\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(c_root.path()), {}), 1);
}

// An unnamed replacement: no entry of the directory shows it while it is
// written; closed, it replaces the old file as a named one does; never
// closed, it leaves nothing.
TEST_F(DosMachine, AnUnnamedReplacementHasNoNameUntilItIsClosed) {
  put('C', "GO.BAT", "old\r\n");
  const auto entries = [&] { return std::distance(std::filesystem::directory_iterator(c_root.path()), {}); };
  {
    auto out = dos->open_replace("GO.BAT", Dos::Partial::Unnamed);
    // More than the 64 KiB buffer holds, so bytes have left the buffer while the directory still
    // shows GO.BAT alone.
    out->write(std::string(100000, 'n'));
    EXPECT_EQ(entries(), 1);
  }
  EXPECT_EQ(entries(), 1);
  EXPECT_EQ(read('C', "GO.BAT"), "old\r\n");
  auto out = dos->open_replace("GO.BAT", Dos::Partial::Unnamed);
  out->write_line("new");
  EXPECT_EQ(entries(), 1);
  out->close();
  EXPECT_EQ(read('C', "GO.BAT"), "new\r\n");
  EXPECT_EQ(entries(), 1);
}

// A replacing file cut back and written over, where the bytes lie in the
// file, in the buffer, and across the two (the buffer holds 64 KiB), against
// the same edits made to a string.
TEST_F(DosMachine, AReplacementCutBackAndWrittenOverHoldsTheEditedBytes) {
  // One row of edits, done in this order: write so many bytes, cut back to cut_to, add then at the
  // end, and put over on top of the bytes from over_at on. The last step must stay inside the
  // file, as it changes bytes and not the size.
  struct Case {
    const char* what;
    std::size_t written, cut_to;
    std::string then;
    std::size_t over_at;
    std::string over;
  };
  // In the third row the file is cut to 139000 and grows to 144000 bytes, and the bytes 131000 to
  // 132999 are written over, a range that has 131072, twice 64 KiB, inside it. The fourth row ends
  // as "Only".
  const Case cases[] = {
      {"all in the buffer", 1000, 600, "tail", 10, "OVER"},
      {"cut into the part written out", 200000, 70000, "tail", 100, "OVER"},
      {"written over across the file and the buffer", 140000, 139000, std::string(5000, 't'), 131000,
       std::string(2000, 'O')},
      {"cut to nothing", 90000, 0, "only", 0, "O"},
      {"nothing taken back", 70000, 70000, "", 69990, "end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string expected;
    // The pattern repeats every 23 bytes. 64 KiB is no multiple of that, so a block put in the
    // wrong place shows up as different bytes.
    for (std::size_t i = 0; i < c.written; ++i) expected += static_cast<char>('a' + i % 23);
    auto out = dos->open_replace("CUT.TXT");
    out->write(expected);
    out->cut_back(c.cut_to);
    EXPECT_EQ(out->size(), c.cut_to);
    out->write(c.then);
    out->write_over(c.over_at, c.over);
    // Bytes written over do not count again: the size is what the cut left plus what was added
    // after it.
    EXPECT_EQ(out->size(), c.cut_to + c.then.size());
    out->close();
    expected.resize(c.cut_to);
    expected += c.then;
    // Takes out as many bytes as it puts in, so the string keeps its length just as the file does.
    expected.replace(c.over_at, c.over.size(), c.over);
    EXPECT_EQ(read('C', "CUT.TXT"), expected);
  }
}

TEST_F(DosMachine, ProgramEnvironmentCarriesTheDrivesAndTheCurrentDirectory) {
  // A DOSCD inherited from the process must give way to the machine's own, and the count at the
  // end of the test makes sure that they do not both reach the program.
  const test::dosfix::ScopedEnv stale("DOSCD", "X:\\OLD");
  std::filesystem::create_directories(host('D', "Müller"));
  dos->change_drive('D');
  dos->change_directory("M\x81ller");
  const auto env = dos->program_environment();
  EXPECT_NE(std::find(env.begin(), env.end(), "DOSDRIVES=" + dos->drives().to_dosdrives()), env.end());
  // Host programs get the directory in UTF-8, although the DOS side was given the CP437 code 0x81.
  EXPECT_NE(std::find(env.begin(), env.end(), "DOSCD=D:\\Müller"), env.end());
  EXPECT_EQ(std::count_if(env.begin(), env.end(), [](const std::string& e) { return e.starts_with("DOSCD="); }), 1);
  EXPECT_EQ(dos->current_host_directory(), host('D', "Müller").string());
}

}  // namespace
}  // namespace pk::dos

namespace pk::dos {
namespace {

class DosFiles : public ::testing::Test, public test::dosfix::DosDrives {
 protected:
  // The host names directly under C:, with directories and links among them, as a set so that
  // their order does not matter.
  std::set<std::string> names_in_c() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(c_root.path()))
      names.insert(entry.path().filename().string());
    return names;
  }
};

// Opening what is not a regular file fails at once with 75 for reading,
// writing and appending: a FIFO without a writer or a reader would hold the
// open for ever, and /dev/zero would never end.
TEST_F(DosFiles, OnlyARegularFileOpensAndNoOpenWaits) {
  ASSERT_EQ(::mkfifo(host('C', "FIFO").c_str(), 0600), 0);
  std::filesystem::create_symlink("/dev/zero", host('C', "ZERO"));
  std::filesystem::create_directory(host('C', "DIR"));
  for (const char* name : {"FIFO", "ZERO", "DIR"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(error_number([&] { dos->open_read(name); }), err::kPathFileAccessError);
    // The number is kept and not compared at once, since a FIFO may fail in either of two ways,
    // depending on how far the open gets.
    const int writing = error_number([&] { dos->open_write(name); });
    const int appending = error_number([&] { dos->open_append(name); });
    // A FIFO that no one reads cannot even be opened for writing.
    for (const int number : {writing, appending}) {
      EXPECT_TRUE(number == err::kPathFileAccessError || number == err::kDeviceUnavailable) << number;
    }
  }
  put('C', "PLAIN.TXT", "text");
  // A relative target counts from the link's own directory. The link leads to a regular file, so
  // it opens like one, unlike the link to /dev/zero.
  std::filesystem::create_symlink("PLAIN.TXT", host('C', "LINK.TXT"));
  char byte = 0;
  EXPECT_EQ(dos->open_read("LINK.TXT")->read(&byte, 1), 1u);
  EXPECT_EQ(byte, 't');
}

TEST_F(DosFiles, AFileExistsWhenItIsNoDirectoryAndALinkOnlyWhenItLeadsSomewhere) {
  put('C', "LD.EXE", "x");
  std::filesystem::create_directories(host('C', "NU/LD.EXE"));
  std::filesystem::create_symlink(host('C', "GONE"), host('C', "DANGLING"));
  std::filesystem::create_symlink(host('C', "LD.EXE"), host('C', "LINKED"));
  EXPECT_TRUE(dos->file_exists("LD.EXE"));
  EXPECT_TRUE(dos->file_exists("ld.exe"));
  EXPECT_TRUE(dos->file_exists("LINKED"));
  // The name is there, but it belongs to a directory.
  EXPECT_FALSE(dos->file_exists("NU\\LD.EXE"));
  EXPECT_FALSE(dos->file_exists("DANGLING"));
  EXPECT_FALSE(dos->file_exists("MISSING"));
  // A drive that the table lacks gives false here and raises no error.
  EXPECT_FALSE(dos->file_exists("Q:\\LD.EXE"));
  EXPECT_TRUE(dos->exists("DANGLING"));  // anything of that name: it can be deleted
}

TEST_F(DosFiles, EverySpellingOfANameIsRemovedAndADirectoryOfThatNameStays) {
  put('C', "TEMP.FIL", "a");
  put('C', "temp.fil", "b");
  put('C', "Temp.Fil", "c");
  std::filesystem::create_directory(host('C', "tEMP.FIL"));
  // Only begins with the name to be removed; the whole name has to match, apart from case.
  put('C', "TEMP.FIL.KEEP", "d");
  dos->remove_every_spelling("C:\\TEMP.FIL");
  EXPECT_EQ(names_in_c(), (std::set<std::string>{"tEMP.FIL", "TEMP.FIL.KEEP"}));
  dos->remove_every_spelling("C:\\TEMP.FIL");  // none left: nothing to do
}

// A killed run's partial file goes when the file is next replaced; a live
// run's (locked, or unlocked but just written: made and not locked yet, or
// closed and not renamed yet) and every other program's file stay.
TEST_F(DosFiles, ReplacingRemovesOnlyThePartialFilesThatKilledRunsLeft) {
  put('C', "GO.BAT", "old\r\n");
  put('C', ".GO.BAT.pathkite-partial-k1lLed", "left by a killed run");
  // Set two minutes back, so that the file no longer passes for one just written. It is not locked
  // either, and so counts as left behind.
  std::filesystem::last_write_time(host('C', ".GO.BAT.pathkite-partial-k1lLed"),
                                   std::filesystem::file_time_type::clock::now() - std::chrono::minutes(2));
  // Neither locked nor old: its age alone keeps it.
  put('C', ".GO.BAT.pathkite-partial-fr3shX", "a live run's, between its steps");
  put('C', ".GO.BAT.pathkite-partial-l1veXy", "a live run's");
  put('C', ".GO.BAT.a1B2c3", "another program's");
  // Seven characters follow the last dash where the names of partial files have six.
  put('C', ".GO.BAT.pathkite-partial-toolong", "not of our making");
  put('C', ".PATHKITE.SET.pathkite-partial-k2lLed", "another target's");
  // This name and the next have the right form, but they belong to a directory and a link and not
  // to regular files, so they must stay.
  std::filesystem::create_directory(host('C', ".GO.BAT.pathkite-partial-dir123"));
  std::filesystem::create_symlink(host('C', "GO.BAT"), host('C', ".GO.BAT.pathkite-partial-link12"));
  const int live = ::open(host('C', ".GO.BAT.pathkite-partial-l1veXy").c_str(), O_RDONLY);
  ASSERT_GE(live, 0);
  // A flock lock belongs to the open file and not to the process, so this one also stands against
  // a descriptor that open_replace opens in the same process.
  ASSERT_EQ(::flock(live, LOCK_EX), 0);

  auto out = dos->open_replace("GO.BAT");
  // Taken while the replacement is open, so this run's own partial file is among the names.
  std::set<std::string> names = names_in_c();
  EXPECT_EQ(names.count(".GO.BAT.pathkite-partial-k1lLed"), 0u);
  for (const char* kept : {".GO.BAT.pathkite-partial-l1veXy", ".GO.BAT.pathkite-partial-fr3shX", ".GO.BAT.a1B2c3",
                           ".GO.BAT.pathkite-partial-toolong",
                           ".PATHKITE.SET.pathkite-partial-k2lLed", ".GO.BAT.pathkite-partial-dir123",
                           ".GO.BAT.pathkite-partial-link12"})
    EXPECT_EQ(names.count(kept), 1u) << kept;
  // This run's own partial file is named as ours, and held.
  const auto ours = std::find_if(names.begin(), names.end(), [](const std::string& name) {
    // The prefix has 25 characters and six more make 31, which shuts out the name ending in
    // "toolong" with its 32. The planted names of the right length that are still there have to be
    // excluded one by one.
    return name.starts_with(".GO.BAT.pathkite-partial-") && name.size() == 31 &&
           name != ".GO.BAT.pathkite-partial-l1veXy" && name != ".GO.BAT.pathkite-partial-fr3shX" &&
           name != ".GO.BAT.pathkite-partial-dir123" &&
           name != ".GO.BAT.pathkite-partial-link12";
  });
  ASSERT_NE(ours, names.end());
  const int probe = ::open(host('C', *ours).c_str(), O_RDONLY);
  // LOCK_NB makes the attempt fail at once instead of waiting. It must fail, because the open
  // replacement holds the lock that tells other runs it is alive.
  EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
  ::close(probe);
  out->write_line("new");
  out->close();
  ::close(live);
  EXPECT_EQ(read('C', "GO.BAT"), "new\r\n");
}

}  // namespace
}  // namespace pk::dos

namespace pk::dos {
namespace {

// What stands at a scratch file's name before it is opened, and what each
// open of it as a scratch file gives: 0 when it opens.
struct Planted {
  const char* what;
  void (*plant)(const test::dosfix::DosDrives& drives);
  int write;
  int append;
  int read;
};

void nothing(const test::dosfix::DosDrives&) {}
void link_to_a_file(const test::dosfix::DosDrives& d) {
  std::filesystem::create_symlink(d.host('C', "VICTIM"), d.host('C', "SCRATCH.$$$"));
}
void dangling_link(const test::dosfix::DosDrives& d) {
  std::filesystem::create_symlink(d.host('C', "GONE"), d.host('C', "SCRATCH.$$$"));
}
// Unlike a symbolic link this is a regular file in its own right; only its link count of 2 sets it
// apart from a plain one.
void hard_link(const test::dosfix::DosDrives& d) {
  std::filesystem::create_hard_link(d.host('C', "VICTIM"), d.host('C', "SCRATCH.$$$"));
}
void plain_file(const test::dosfix::DosDrives& d) { d.put('C', "SCRATCH.$$$", "left\r\n"); }
void fifo(const test::dosfix::DosDrives& d) { ASSERT_EQ(::mkfifo(d.host('C', "SCRATCH.$$$").c_str(), 0600), 0); }

// The value error_number gives when nothing is raised, so a row can list successes and errors
// alike.
constexpr int kOpens = 0;
// The numbers stand in the order write, append, read. With nothing there, a write and an append
// both make the file and only the read fails. A plain file left there stops the write, which
// insists on a new file, but can be appended to and read.
constexpr Planted kPlanted[] = {
    {"nothing", nothing, kOpens, kOpens, err::kFileNotFound},
    {"a link to another file", link_to_a_file, err::kPathFileAccessError, err::kPathFileAccessError,
     err::kPathFileAccessError},
    {"a dangling link", dangling_link, err::kPathFileAccessError, err::kPathFileAccessError,
     err::kPathFileAccessError},
    {"a hard link to another file", hard_link, err::kPathFileAccessError, err::kPathFileAccessError,
     err::kPathFileAccessError},
    {"a plain file", plain_file, err::kPathFileAccessError, kOpens, kOpens},
    // No one reads the FIFO: it cannot even be opened for writing.
    {"a FIFO", fifo, err::kPathFileAccessError, err::kDeviceUnavailable, err::kPathFileAccessError},
};

class ScratchFiles : public ::testing::Test, public test::dosfix::DosDrives {};

// A scratch file is made new by a write, appended to and read only under
// its one name, and nothing put in its place leads an open to another file.
TEST_F(ScratchFiles, AreMadeNewAndNeverReachedThroughALinkOrAnotherName) {
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.what);
    // Sets the scene afresh for one open and returns its error number, so the three opens of a row
    // do not see what the one before them left.
    const auto open_and = [&](auto&& open) {
      // Removes a link itself and not what it points at, and does nothing when the name is free.
      std::filesystem::remove(host('C', "SCRATCH.$$$"));
      put('C', "VICTIM", "victim\r\n");
      // Comes after VICTIM is written, because a hard link can only be made to a file that exists.
      p.plant(*this);
      const int number = error_number([&] { open(); });
      // Checked whether the open went through or not: VICTIM was neither emptied nor added to, and
      // no file GONE was made through the dangling link.
      EXPECT_EQ(read('C', "VICTIM"), "victim\r\n");
      EXPECT_FALSE(std::filesystem::exists(host('C', "GONE")));
      return number;
    };
    EXPECT_EQ(open_and([&] { dos->open_write("C:\\SCRATCH.$$$", FileUse::Scratch)->write_line("new"); }), p.write);
    EXPECT_EQ(open_and([&] { dos->open_append("SCRATCH.$$$", FileUse::Scratch)->write_line("more"); }), p.append);
    EXPECT_EQ(open_and([&] { dos->open_read("SCRATCH.$$$", FileUse::Scratch); }), p.read);
  }
}

TEST_F(ScratchFiles, AreWrittenAndReadAsAnyFileIs) {
  // The writer is a temporary that is never closed by name, yet its line is in the file when the
  // append opens it. A replacement left unclosed would drop its bytes instead.
  dos->open_write("SCRATCH.$$$", FileUse::Scratch)->write_line("Y ");
  {
    auto out = dos->open_append("SCRATCH.$$$", FileUse::Scratch);
    out->write_line("N");
    out->close();
  }
  auto in = dos->open_read("SCRATCH.$$$", FileUse::Scratch);
  char buf[16];
  // The read fills buf before the string's constructor runs, so the string is made from the bytes
  // just read.
  EXPECT_EQ(std::string(buf, in->read(buf, sizeof buf)), "Y \r\nN\r\n");
}

// The user's own files keep DOS's ways: a write empties the file of that
// name, and a link leads to what it points at.
TEST_F(ScratchFiles, SharedFilesAreReplacedAndReachedThroughALink) {
  put('C', "VICTIM", "old\r\n");
  link_to_a_file(*this);
  // The same name, opened without FileUse::Scratch: the use given to the open decides, not the
  // name, so this write follows the link and empties VICTIM first.
  dos->open_write("SCRATCH.$$$")->write_line("new");
  EXPECT_EQ(read('C', "VICTIM"), "new\r\n");
  dos->open_append("SCRATCH.$$$")->write_line("more");
  EXPECT_EQ(read('C', "VICTIM"), "new\r\nmore\r\n");
}

}  // namespace
}  // namespace pk::dos
