// The chooser's list of GO.BAT's blocks: each block's path as its CD line
// gives it, however the blocks follow one another, and the order of a text's
// matches checked against a plain reading of every block.

#include "jump/directory_list.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "process/signals.h"
#include "support/go_bat_text.h"
#include "support/temp_dir.h"

namespace pk::jump {
namespace {

struct Row {
  std::string label;
  char drive;
  std::string path;  // "\PROJ\SRC"
};

// A tree as a scan lists it, parents first, with a second drive, blanks,
// a name outside ASCII, skipped directories, and blocks out of the tree's
// order (a hand-written GO.BAT) whose parents come later or not at all.
const std::vector<Row> kRows = {
    {"\\", 'C', "\\"},
    {"PROJ", 'C', "\\PROJ"},
    {"SRC", 'C', "\\PROJ\\SRC"},
    {"lib", 'C', "\\PROJ\\SRC\\lib"},
    {"node_modules", 'C', "\\PROJ\\node_modules"},
    {"src", 'C', "\\PROJ\\node_modules\\left\\src"},
    {"server", 'C', "\\PROJ\\server"},
    {"Src", 'C', "\\PROJ\\server\\Src"},
    {"MY DOCS", 'C', "\\MY DOCS"},
    {"M\x81ller", 'C', "\\MY DOCS\\M\x81ller"},
    {"\\", 'D', "\\"},
    {"SRC", 'D', "\\SRC"},
    {"XSRCX", 'D', "\\SRC\\XSRCX"},
    {"DEEP", 'C', "\\ELSEWHERE\\A\\DEEP"},
    {"A", 'C', "\\ELSEWHERE\\A"},
    {"other", 'C', "\\PROJ\\SRC\\other"},
    {"CDNAME", 'C', "\\PROJ\\server\\NOTSAME"},
};

std::string go_bat_of(const std::vector<Row>& rows) {
  std::string blocks;
  for (const Row& row : rows) blocks += test::go_bat_block(row.label, row.drive, row.path);
  return test::go_bat_text(blocks);
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (c == '\x81') c = '\x9a';
  }
  return text;
}

bool below_skipped(const std::string& path) { return path.find("\\node_modules\\") != std::string::npos; }

// The order of the matches, reading every row for each class in turn.
std::vector<std::string> reference(const std::string& typed) {
  std::string text = upper(typed);
  for (char& c : text) c = c == '/' ? '\\' : c;
  std::vector<std::string> found;
  for (const bool skipped : {false, true}) {
    for (int kind = 0; kind < 4; ++kind) {
      for (const Row& row : kRows) {
        const std::string label = upper(row.label);
        const std::string full = upper(std::string(1, row.drive) + ":" + row.path);
        if (below_skipped(row.path) != skipped) continue;
        const bool holds_label = label.find(text) != std::string::npos;
        const bool matches = text.empty() ? kind == 0
                             : kind == 0  ? label == text
                             : kind == 1  ? label != text && label.starts_with(text)
                             : kind == 2  ? holds_label && !label.starts_with(text)
                                          : !holds_label && full.substr(2).find(text) != std::string::npos;
        if (matches) found.push_back(std::string(1, row.drive) + ":" + row.path);
      }
    }
  }
  return found;
}

class ChooserList : public ::testing::Test {
 protected:
  DirectoryList list() {
    test::write_host_file(dir_.path() / "GO.BAT", go_bat_of(kRows));
    const int fd = ::open((dir_.path() / "GO.BAT").c_str(), O_RDONLY | O_CLOEXEC);
    EXPECT_GE(fd, 0);
    DirectoryList read = DirectoryList::read(fd, SkipList::standard());
    ::close(fd);
    return read;
  }
  test::TempDir dir_;
};

TEST_F(ChooserList, EveryBlockHasThePathOfItsCdLine) {
  const DirectoryList read = list();
  ASSERT_EQ(read.size(), kRows.size());
  for (std::uint32_t i = 0; i < read.size(); ++i) {
    EXPECT_EQ(read.path(i), std::string(1, kRows[i].drive) + ":" + kRows[i].path) << i;
    EXPECT_EQ(read.label(i), kRows[i].label) << i;
    EXPECT_EQ(read.block(i).directory, kRows[i].path) << i;
  }
}

TEST_F(ChooserList, OrdersTheMatchesAsAReadingOfEveryBlockDoes) {
  const DirectoryList read = list();
  std::vector<std::uint32_t> order;
  for (const std::string text : {"", "s", "src", "SRC", "sr", "r", "proj", "m\x81", "M\x9a", "proj/s", "\\src",
                                 "my docs", "zzz", "c:", "left", "elsewhere", "notsame", "rver\\s",
                                 // a path's text across the names of several blocks
                                 "j/s", "proj/server/s", "s/l", "a/deep", "/", "c/xsrcx"}) {
    read.filter(text, order);
    std::vector<std::string> paths;
    for (const std::uint32_t i : order) paths.push_back(read.path(i));
    EXPECT_EQ(paths, reference(text)) << "text " << text;
  }
}

// A GO.BAT of many gigabytes without a line end (a sparse file) takes long
// to read: an ending signal cuts the reading short.
TEST(ChooserListRead, AnEndingSignalEndsTheReadingOfAHugeFile) {
  test::TempDir dir;
  const std::string path = (dir.path() / "GO.BAT").string();
  test::write_host_file(path, go_bat_of(kRows));
  ASSERT_EQ(::truncate(path.c_str(), 8LL << 30), 0);
  EXPECT_EXIT(
      {
        using namespace std::chrono_literals;
        process::install_termination_handlers();
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        std::thread([] {
          std::this_thread::sleep_for(100ms);
          ::kill(::getpid(), SIGTERM);
        }).detach();
        const auto start = std::chrono::steady_clock::now();
        try {
          DirectoryList::read(fd, SkipList::standard());
        } catch (const process::Interrupted& ended) {
          _exit(ended.signal == SIGTERM && std::chrono::steady_clock::now() - start < 2s ? 0 : 2);
        }
        _exit(1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pk::jump
