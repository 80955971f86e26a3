// The names, order and report texts of the scanners.

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "interpreter/batch_file.h"
#include "gobat/go_bat_format.h"
#include "scanners/dos_names.h"
#include "scanners/output.h"
#include "scanners/reports.h"
#include "scanners/walk_threads.h"
#include "dos/dos_fixture.h"
#include "support/stalling_fs.h"
#include "support/temp_dir.h"
#include "support/test_context.h"

namespace pk::scan {
namespace {

namespace fs = std::filesystem;
using test::StallingFs;
using test::TempDir;
namespace dosfix = test::dosfix;

// Checks, with tables of cases, which host names the scanners list, which directories clash with
// the labels of GO.BAT, how names sort and how many threads a walk gets. It also compares the
// status report and the written output byte for byte. The name and report tests work on values in
// memory, while the tests of slow drives and of output open real descriptors and close them
// themselves. Both report tests start from the same example disk, and the second changes only its
// counts.
struct NameCase {
  // UTF-8 as the host gives it, or bytes that are not valid UTF-8.
  const char* host;
  // The name in CP437, so the two bytes C3 BC come back as the single byte 81. Empty when the name
  // is to be passed over.
  std::optional<std::string> listed;
};

TEST(ScannerNames, CarriesOnlyNamesThatSurviveTheListingAndGoBat) {
  // A leading space is kept but a trailing one is refused. The match on "(root)" regards letter
  // case and also applies at the end of a longer name, so "old (root)" is refused and "(ROOT)" is
  // listed.
  const std::vector<NameCase> cases = {
      {"DOS", "DOS"},
      {"My Docs", "My Docs"},
      {" lead", " lead"},
      {"M\xC3\xBCller", "M\x81ller"},  // ü is CP437 129
      {"a,b", std::nullopt},
      {"say\"hi", std::nullopt},
      {"100%", std::nullopt},
      {"a<b", std::nullopt},
      {"a>b", std::nullopt},
      {"a|b", std::nullopt},
      {"a\\b", std::nullopt},
      {"tab\tname", std::nullopt},
      {"end\x1A", std::nullopt},
      {"del\x7F", std::nullopt},
      {"trail ", std::nullopt},
      {"old (root)", std::nullopt},
      {"(root)", std::nullopt},
      {"(ROOT)", "(ROOT)"},
      {"\xE6\x97\xA5\xE6\x9C\xAC", std::nullopt},  // 日本: not in CP437
      {"\xFF\xFE", std::nullopt},                  // not UTF-8
      {"\xE2\x98\xBA", std::nullopt},  // ☺ is the glyph of control code 1
  };
  for (const auto& c : cases) {
    EXPECT_EQ(listable_name(c.host), c.listed) << "host name: " << c.host;
  }
}

TEST(ScannerNames, PassesOverDirectoriesThatWouldTakeOverALabelOfGoBat) {
  // Leading spaces and letter case do not count, and a leading colon is enough by itself.
  // Otherwise the whole name must match: ENDS and XEND are free, and so are seven or nine dashes
  // where eight are taken.
  const std::vector<std::pair<const char*, bool>> cases = {
      {"END", true},       {"end", true},       {"EnD", true},       {" END", true},
      {"  end", true},     {"--------", true},  {" --------", true}, {":FOO", true},
      {" :foo", true},     {":", true},         {"ENDS", false},     {"XEND", false},
      {"EN D", false},     {"-------", false},  {"---------", false}, {"FOO:", false},
      {"DOS", false},      {"M\x81ller", false},
  };
  for (const auto& [name, taken] : cases) EXPECT_EQ(takes_over_a_label(name), taken) << name;
}

// Every label that GO.BAT writes for itself, and every label its own lines
// jump to, is one that no directory may take.
TEST(ScannerNames, KnowsEveryLabelThatGoBatUsesItself) {
  // Views into the text of the GO.BAT constants. The vectors built for the loop below hold only
  // views too, so their end leaves these valid.
  std::vector<std::string_view> own;
  for (const auto& lines : {std::vector<std::string_view>(gobat::kHeadLines.begin(), gobat::kHeadLines.end()),
                            std::vector<std::string_view>(gobat::kTrailerLines.begin(), gobat::kTrailerLines.end())}) {
    for (const std::string_view line : lines) {
      if (const auto label = gobat::label_of(line)) own.push_back(*label);
      // The label begins 5 characters on, the length of "GOTO ", and runs to the end of the line.
      const auto go_to = line.find("GOTO ");
      // GOTO %1 goes where the user asks, not to a label of GO.BAT's own.
      if (go_to != std::string_view::npos && line[go_to + 5] != '%') own.push_back(line.substr(go_to + 5));
    }
  }
  // Without this count the loop below would pass even if no label had been found.
  EXPECT_EQ(own.size(), 3u);  // the reminder's label and its GOTO, and END
  for (const std::string_view label : own) EXPECT_TRUE(takes_over_a_label(label)) << label;
}

TEST(ScannerThreads, TheVariableSetsAWholeNumberInRangeOrNothing) {
  // The range is 1 to 256, and the whole text must be the number: a sign, a leading space or a
  // trailing letter gives nothing. A number too large for 32 bits gives nothing either, rather
  // than a wrapped value.
  const std::vector<std::pair<const char*, std::optional<unsigned>>> cases = {
      {nullptr, std::nullopt}, {"", std::nullopt},    {"1", 1u},           {"15", 15u},
      {"256", 256u},           {"0", std::nullopt},   {"257", std::nullopt}, {"-2", std::nullopt},
      {"4x", std::nullopt},    {" 4", std::nullopt},  {"99999999999", std::nullopt},
  };
  for (const auto& [value, threads] : cases)
    EXPECT_EQ(walk_threads_from(value), threads) << (value ? value : "(unset)");
}

// Many reads at once on a drive that answers slowly (here the tests' FUSE
// file system), as many as the processors on a local disk, and the
// variable's number on either.
TEST(ScannerThreads, ADriveThatAnswersSlowlyGetsManyThreads) {
  TempDir tmp;
  const fs::path mount = tmp.path() / "mnt";
  fs::create_directory(mount);
  // Declared after tmp and so destroyed before it, while the directory that holds the mount point
  // still exists.
  StallingFs slow(mount, {.dirs = {"a"}});
  if (!slow.mounted()) GTEST_SKIP() << "FUSE cannot be mounted here: " << slow.error();
  // The parent of the mount point, so the two descriptors differ in file system though one path
  // lies within the other.
  const int local = ::open(tmp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int remote = ::open(mount.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(local, 0);
  ASSERT_GE(remote, 0);
  EXPECT_FALSE(answers_slowly(local));
  EXPECT_TRUE(answers_slowly(remote));
  {
    const dosfix::ScopedEnv unset(kWalkThreadsVariable, nullptr);
    const unsigned processors = walk_threads(local);
    EXPECT_GE(processors, 1u);
    EXPECT_LE(processors, std::thread::hardware_concurrency());
    // The larger of the two, so a machine with many processors gets no fewer threads for a slow
    // drive than for a local one.
    EXPECT_EQ(walk_threads(remote), std::max(processors, kSlowDriveThreads));
  }
  const dosfix::ScopedEnv three(kWalkThreadsVariable, "3");
  EXPECT_EQ(walk_threads(local), 3u);
  EXPECT_EQ(walk_threads(remote), 3u);
  ::close(local);
  ::close(remote);
}

TEST(ScannerNames, SortsWithoutRegardToLetterCaseThenByByte) {
  std::vector<std::string> names = {"WP51", "locked", "DOS", "M\x81ller", "apple",
                                    "My Docs", "Dos", "WP5", "_x"};
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return dos_name_less(a, b); });
  // DOS precedes Dos because the bytes decide between names equal but for case. The underscore
  // (5F) sorts after W (57), which shows that letters are compared as capitals; as small letters,
  // w (77) would come after it.
  const std::vector<std::string> expected = {"apple", "DOS", "Dos", "locked", "My Docs",
                                             "M\x81ller", "WP5", "WP51", "_x"};
  EXPECT_EQ(names, expected);
  // std::sort needs a strict order, in which no name is less than itself.
  EXPECT_FALSE(dos_name_less("DOS", "DOS"));
  EXPECT_FALSE(dos_name_less("Dos", "DOS"));
}

// The figures agree with each other: 10,405 units of 2,048 bytes make 21,309,440, and directories
// (61 units), files (5,400) and free space (4,944) add up to 10,405.
DiskStatus example_disk() {
  DiskStatus s;
  s.total_bytes = 21309440;
  s.directories = 12;
  s.directory_bytes = 124928;
  s.files = 401;
  s.file_bytes = 11059200;
  s.available_bytes = 10125312;
  s.unit_bytes = 2048;
  s.total_units = 10405;
  s.available_units = 4944;
  s.memory_bytes = 655360;
  s.memory_free_bytes = 599696;
  return s;
}

TEST(ScannerReports, StatusReportAsDosPrintsIt) {
  // Figures that begin a line are set right in 12 columns, commas included. With no name passed
  // over, the report has no line about it.
  EXPECT_EQ(status_report(example_disk()),
            "  21,309,440 bytes total disk space\r\n"
            "     124,928 bytes in 12 directories\r\n"
            "  11,059,200 bytes in 401 user files\r\n"
            "  10,125,312 bytes available on disk\r\n"
            "\r\n"
            "       2,048 bytes in each allocation unit\r\n"
            "      10,405 total allocation units on disk\r\n"
            "       4,944 available allocation units on disk\r\n"
            "\r\n"
            "     655,360 total bytes memory\r\n"
            "     599,696 bytes free\r\n");
}

TEST(ScannerReports, StatusReportCountsPassedOverNamesAndSingulars) {
  DiskStatus s = example_disk();
  // The byte figures stay as they were, so only the counts and their nouns change.
  s.directories = 1;
  s.files = 1;
  s.passed_over = 1;
  const std::string report = status_report(s);
  EXPECT_NE(report.find("     124,928 bytes in 1 directory\r\n"), std::string::npos);
  EXPECT_NE(report.find("  11,059,200 bytes in 1 user file\r\n"
                        "           1 name passed over\r\n"
                        "  10,125,312 bytes available on disk\r\n"),
            std::string::npos);
  s.passed_over = 2;
  EXPECT_NE(status_report(s).find("           2 names passed over\r\n"), std::string::npos);
}

TEST(ScannerOutput, EndsLinesWithCrLfAndKeepsLongOutputWhole) {
  test::TempDir dir;
  const std::string file = dir.str() + "/out";
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  std::string expected;
  {
    // The block ends the life of out before its descriptor is closed and the file is read back.
    Output out(fd);
    // The lines and the tail come to 248,894 bytes, so text lost or repeated between one write and
    // the next would show in the comparison.
    for (int i = 0; i < 20000; ++i) {
      const std::string line = "C:\\DIR" + std::to_string(i);
      out.line(line);
      expected += line + "\r\n";
    }
    // Has no line end, so it shows that text adds none and that flush writes an unfinished line.
    out.text("tail");
    expected += "tail";
    EXPECT_TRUE(out.flush());
  }
  ::close(fd);
  EXPECT_EQ(test::read_host_file(file), expected);
}

TEST(ScannerOutput, ReportsAFullDisk) {
  // This device opens like any other, but each write to it fails with ENOSPC.
  const int fd = ::open("/dev/full", O_WRONLY);
  if (fd < 0) GTEST_SKIP() << "no /dev/full here";
  Output out(fd);
  out.line("C:\\DOS");
  EXPECT_FALSE(out.flush());
  EXPECT_EQ(out.error(), ENOSPC);
  ::close(fd);
}

}  // namespace
}  // namespace pk::scan
