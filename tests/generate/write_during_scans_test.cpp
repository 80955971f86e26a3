// GO.BAT written while the scanners write the listing is, byte for byte,
// the GO.BAT written after them, with the same label index and the same
// last screen: on several drives with listings of every shape that the
// listing rules read, drives whose part is dropped when their scanner
// stops making progress (first, last, two in a row, between a carriage
// return and its line feed, inside a quoted item), and a scanner that
// rewrites the listing. And it is written during the scans: a drive's
// blocks are in the new GO.BAT while its scanner still runs, and a dropped
// drive's are gone from it by the time the next drive's are there; yet no
// listing of the start-up directory shows the new file meanwhile.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "dos/error.h"
#include "generate/generate.h"
#include "generate/generate_fixture.h"
#include "gobat/label_index.h"
#include "support/go_bat_text.h"
#include "support/temp_dir.h"
#include "support/tiny_disk.h"

namespace pk::generate {
namespace {

namespace fs = std::filesystem;
using shell::Scanner;
using namespace std::chrono_literals;

// The scanner of these tests prints the listing kept for its drive (a file
// named by the drive's letter), then: with LETTER.stall there, waits without
// end; with LETTER.rewrite, writes a Q into the listing at the offset that
// it holds, a moment later; with LETTER.await, waits (up to 5 s) until a
// file of the start-up directory that the program holds open, the listing
// aside, holds the text that it holds, notes in LETTER.seen whether that
// file also holds the text of LETTER.absent, and in LETTER.entries what the
// directory's listing shows then.
constexpr const char* kScanner = R"sh(#!/bin/sh
d=${DOSCD%"${DOSCD#?}"}
f="$PK_LISTINGS/$d"
cat "$f"
if [ -e "$f.stall" ]; then exec sleep 60; fi
if [ -e "$f.rewrite" ]; then
  sleep 0.2
  printf 'Q' | dd of="$PK_LISTING" bs=1 seek="$(cat "$f.rewrite")" conv=notrunc 2>/dev/null
fi
if [ -e "$f.await" ]; then
  i=0
  while [ $i -lt 250 ]; do
    made=""
    for fd in /proc/$PPID/fd/*; do
      case "$(readlink "$fd")" in
        *temp.fil) ;;
        "$PK_START"*) if grep -qF -e "$(cat "$f.await")" "$fd"; then made="$fd"; fi ;;
      esac
    done
    if [ -n "$made" ]; then
      ls -A "$PK_START" > "$f.entries"
      if grep -qF -e "$(cat "$f.absent")" $made; then echo with-dropped > "$f.seen"; else echo seen > "$f.seen"; fi
      exit 0
    fi
    sleep 0.02
    i=$((i + 1))
  done
fi
)sh";

// What a run left: GO.BAT, its index without the stamp line, the counts and
// the last screen.
struct Outcome {
  std::string go_bat;
  std::string index_lines;
  long directories = 0;
  long too_long = 0;
  long names_passed_over = 0;
  std::string last_screen;
};

struct DuringScans : test::GenerateContext {
  explicit DuringScans(const std::string& letters) : GenerateContext(letters) {
    ::setenv("PK_LISTINGS", listings.str().c_str(), 1);
    ::setenv("PK_LISTING", start_file("temp.fil").c_str(), 1);
    ::setenv("PK_START", start_file("").c_str(), 1);
    for (const Scanner variant : {Scanner::LD, Scanner::CHKDSK}) {
      const auto scanner = host('C', "NU") / std::string(shell::scanner_file(variant));
      test::write_host_file(scanner, kScanner);
      fs::permissions(scanner, fs::perms::owner_all);
    }
    // A scanner that stops making progress is given up on at once.
    shell->set_answer_limits({300ms, process::kProbeLimit});
  }
  ~DuringScans() {
    for (const char* name : {"PK_LISTINGS", "PK_LISTING", "PK_START"}) ::unsetenv(name);
  }

  void listing(char drive, const std::string& text, const std::string& flag = "", const std::string& value = "") {
    test::write_host_file(listings.path() / std::string(1, drive), text);
    if (!flag.empty()) test::write_host_file(listings.path() / (std::string(1, drive) + "." + flag), value);
  }

  Outcome run(Scanner variant, const std::string& drives, Writing writing) {
    for (const char* name : {"GO.BAT", "GO.IDX"}) fs::remove(start_file(name));
    device.text("x");
    const CreateOutcome outcome = create(variant, drives, "C:\\NU", writing);
    EXPECT_EQ(outcome.result, CreateOutcome::Result::Written);
    Outcome o;
    o.go_bat = test::read_host_file(start_file("GO.BAT"));
    const std::string index = test::read_host_file(start_file("GO.IDX"));
    EXPECT_NE(index.find('\n'), std::string::npos) << "no index";
    o.index_lines = index.substr(index.find('\n') + 1);
    // Its stamp is that of GO.BAT as it is in place.
    const auto go_bat = dos->open_read(values.start_dir.go_bat());
    EXPECT_NE(gobat::LabelIndex::open(*dos, values.start_dir.go_bat(), go_bat->descriptor()), nullptr);
    o.directories = outcome.written.directories;
    o.too_long = outcome.written.too_long;
    o.names_passed_over = outcome.written.names_passed_over;
    for (int row = 1; row <= 25; ++row) o.last_screen += test::row_text(device.frames.back(), row) + "\n";
    return o;
  }

  // The files of the start-up directory besides GO.BAT, its index and the
  // drive record.
  std::vector<std::string> others() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(start_file(""))) {
      const std::string name = entry.path().filename().string();
      if (name != "GO.BAT" && name != "GO.IDX" && name != "PATHKITE.DRV") names.push_back(name);
    }
    return names;
  }

  test::TempDir listings;
};

struct Case {
  const char* what;
  Scanner variant;
  std::string drives;
  std::map<char, std::string> listings;
  std::string stalled;            // the drives whose scanner stops making progress
  std::string rewrite_offset;     // written by the last drive's scanner, when given
};

const std::string kLong(10000, 'L');

// A drive of many directories, more than one of the index's sorted runs
// holds, so that runs are sorted while the scanners run.
std::string many_directories(char drive, int count) {
  std::string text = std::string(1, drive) + ":\\ (root)\r\n";
  for (int i = 0; i < count; ++i)
    text += std::string(1, drive) + ":\\DIR" + std::to_string(i % 977) + "\\N" + std::to_string(i) + "\r\n";
  return text;
}

std::vector<Case> cases() {
  return {
      {"drives that answer",
       Scanner::LD,
       "CDE",
       {{'C', "\r\nC:\\ (root)\r\nC:\\DOS\r\nC:\\DOS\\SUB\r\n\r\n     1 directories\r\n"},
        {'D', "\r\nD:\\ (root)\r\nD:\\My Docs\r\nD:\\END\r\n\r\n     2 names passed over\r\n"},
        {'E', "\r\nE:\\ (root)\r\n\r\n     0 directories\r\n"}},
       "",
       ""},
      {"a dropped drive between a carriage return and its line feed",
       Scanner::LD,
       "DEF",
       {{'D', "D:\\ (root)\r\nD:\\A\r\nD:\\B\r"},
        {'E', "E:\\ (root)\r\nE:\\X\r\n\x1a E:\\Y\r\n"},
        {'F', "\nF:\\ (root)\r\nF:\\Z\r\n"}},
       "E",
       ""},
      {"the first drive dropped, then two in a row, and the last",
       Scanner::LD,
       "CDEFG",
       {{'C', "C:\\ (root)\r\nC:\\GONE\r\n"},
        {'D', "D:\\ (root)\r\nD:\\KEPT\r\n"},
        {'E', "E:\\ (root)\r\nE:\\GONE\r\n"},
        {'F', "F:\\ (root)\r\nF:\\GONE\r\n"},
        {'G', "G:\\ (root)\r\nG:\\GONE,G:\\TOO\r\n"}},
       "CEFG",
       ""},
      {"a quoted item that a dropped drive would have closed",
       Scanner::LD,
       "DEF",
       {{'D', "D:\\ (root)\r\n\"D:\\OPEN\r\n"},
        {'E', "E:\\X\"\r\nE:\\Y\r\n"},
        {'F', "F:\\A\"\r\nF:\\B\r\n"}},
       "E",
       ""},
      {"items that the listing rules pass over or count",
       Scanner::LD,
       "CDE",
       {{'C', "C:\\ (root)\r\nC:\\" + kLong +
                  "\r\nC:\\A,C:\\B\r\n\t  C:\\BLANKS  \r\n\r\n  1,234 names passed over\r\n"},
        {'D', "D:\\ (root)\r\n\"D:\\QUOTED\rCR\"\r\nD\r\n:\\COLON\r\n  5 names passed over\r\n"},
        {'E', std::string(70000, ' ') + "\r\nE:\\AFTER\r\n"}},
       "D",
       ""},
      {"CHKDSK, a drive dropped",
       Scanner::CHKDSK,
       "CDE",
       {{'C', "Volume C\r\nDirectory C:\\\r\nC:\\COMMAND.COM\r\nDirectory C:\\DOS\r\n\r\n"
              "       1,003 names passed over\r\n"},
        {'D', "Volume D\r\nDirectory D:\\\r\nDirectory D:\\GONE\r\n"},
        {'E', "Volume E\r\nDirectory E:\\\r\nDirectory :\\X\r\nDirectory E\r\n"}},
       "D",
       ""},
      {"many directories, and a drive dropped after its part was sorted into runs",
       Scanner::LD,
       "CDE",
       {{'C', many_directories('C', 90000)}, {'D', many_directories('D', 90000)}, {'E', many_directories('E', 10)}},
       "D",
       ""},
      {"a listing that its scanner rewrites",
       Scanner::LD,
       "CD",
       {{'C', "C:\\ (root)\r\nC:\\ABC\r\n"}, {'D', "D:\\ (root)\r\nD:\\E\r\n"}},
       "",
       "14"},
  };
}

// Two texts alike, or where they part (a diff of megabytes would take all
// the memory there is).
::testing::AssertionResult same_bytes(const std::string& a, const std::string& b) {
  if (a == b) return ::testing::AssertionSuccess();
  const auto parted = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  const auto at = static_cast<std::size_t>(parted.first - a.begin());
  return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size() << ", parting at " << at
                                       << ": [" << a.substr(at, 60) << "] and [" << b.substr(at, 60) << "]";
}

TEST(WritingDuringTheScans, WritesWhatTheWritingAfterThemWrites) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.what);
    DuringScans g("CDEFG");
    for (const auto& [drive, text] : c.listings) g.listing(drive, text);
    for (const char drive : c.stalled) g.listing(drive, c.listings.at(drive), "stall");
    if (!c.rewrite_offset.empty())
      g.listing(c.drives.back(), c.listings.at(c.drives.back()), "rewrite", c.rewrite_offset);

    const Outcome during = g.run(c.variant, c.drives, Writing::DuringTheScans);
    EXPECT_TRUE(g.others().empty()) << ::testing::PrintToString(g.others());
    const Outcome after = g.run(c.variant, c.drives, Writing::AfterTheScans);
    EXPECT_TRUE(same_bytes(during.go_bat, after.go_bat));
    EXPECT_TRUE(same_bytes(during.index_lines, after.index_lines));
    EXPECT_EQ(during.directories, after.directories);
    EXPECT_EQ(during.too_long, after.too_long);
    EXPECT_EQ(during.names_passed_over, after.names_passed_over);
    EXPECT_EQ(during.last_screen, after.last_screen);
    // Not trivially alike: the listing's directories are there.
    EXPECT_GT(after.directories, 0);
    EXPECT_EQ(after.go_bat.find("GONE"), std::string::npos);
  }
}

TEST(WritingDuringTheScans, ADrivesBlocksAreWrittenWhileItsScannerRunsAndADroppedOnesAreTakenBack) {
  DuringScans g("CDE");
  g.listing('C', "C:\\ (root)\r\nC:\\CMARK\r\n");
  g.listing('D', "D:\\ (root)\r\nD:\\DGONE\r\n", "stall");
  g.listing('E', "E:\\ (root)\r\nE:\\EMARK\r\n", "await", ":EMARK");
  test::write_host_file(g.listings.path() / "E.absent", ":DGONE");
  const Outcome during = g.run(Scanner::LD, "CDE", Writing::DuringTheScans);
  EXPECT_EQ(test::read_host_file(g.listings.path() / "E.seen"), "seen\n");
  // The new GO.BAT has no name while it is written.
  EXPECT_EQ(test::read_host_file(g.listings.path() / "E.entries"), "temp.fil\n");
  EXPECT_EQ(during.go_bat, test::go_bat_text(":\\\r\nC:\r\nCD \\\r\nGOTO END\r\n" +
                                             test::go_bat_block("CMARK", 'C', "\\CMARK") +
                                             ":\\\r\nE:\r\nCD \\\r\nGOTO END\r\n" +
                                             test::go_bat_block("EMARK", 'E', "\\EMARK")));
}

// A start-up directory whose disk holds the listing but not GO.BAT beside
// it: the run fails as a full disk, during the scans as after them, and the
// old GO.BAT and index stay as they were, with nothing else left there.
TEST(WritingDuringTheScans, AFullDiskLeavesTheOldGoBatAndIndex) {
  for (const Writing writing : {Writing::DuringTheScans, Writing::AfterTheScans}) {
    SCOPED_TRACE(writing == Writing::DuringTheScans ? "during" : "after");
    DuringScans g("CD");
    const test::TinyDisk disk(g.start_file(""), "size=160k");
    if (!disk.mounted()) GTEST_SKIP() << "no small disk can be mounted here: " << disk.error();
    test::write_host_file(g.start_file("GO.BAT"), "OLD\r\n");
    test::write_host_file(g.start_file("GO.IDX"), "OLD INDEX\n");
    g.listing('C', "C:\\ (root)\r\n");
    g.listing('D', many_directories('D', 3000));
    g.device.text("x");
    try {
      g.create(Scanner::LD, "CD", "C:\\NU", writing);
      ADD_FAILURE() << "GO.BAT was written";
    } catch (const dos::DosError& error) {
      EXPECT_EQ(error.number(), dos::err::kDiskFull);
    }
    EXPECT_EQ(test::read_host_file(g.start_file("GO.BAT")), "OLD\r\n");
    EXPECT_EQ(test::read_host_file(g.start_file("GO.IDX")), "OLD INDEX\n");
    EXPECT_TRUE(g.others().empty()) << ::testing::PrintToString(g.others());
  }
}

}  // namespace
}  // namespace pk::generate
