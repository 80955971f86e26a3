// The block that go reads back at a label line, for lines in the form that
// Create/Update writes and for lines close to it that GO.BAT's batch
// reading takes otherwise (blanks, case, quotes, line ends), written out
// by hand; the same through GO.BAT's index as without it.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "gobat/label_index.h"
#include "jump/go_blocks.h"

namespace pk::jump {
namespace {

namespace fs = std::filesystem;

struct Case {
  std::string what;
  std::string lines;             // the block's lines, as GO.BAT holds them
  std::optional<Block> wanted;   // for the label "src"
};

const std::vector<Case> kCases = {
    {"as written", ":src\r\nC:\r\nCD \\P\\SRC\r\nGOTO END\r\n", Block{'C', "\\P\\SRC"}},
    {"the last block, its CD line the file's end", ":src\r\nD:\r\nCD \\Q\r\n", Block{'D', "\\Q"}},
    {"a drive in small letters", ":src\r\nc:\r\nCD \\P\r\n", Block{'C', "\\P"}},
    {"the label spelt otherwise", ":SRC\r\nC:\r\nCD \\P\r\n", Block{'C', "\\P"}},
    {"blanks around the label", ":  src \r\nC:\r\nCD \\P\r\n", Block{'C', "\\P"}},
    {"two blanks after CD", ":src\r\nC:\r\nCD  \\P\r\n", Block{'C', "\\P"}},
    {"a blank after the directory", ":src\r\nC:\r\nCD \\P \r\n", Block{'C', "\\P"}},
    {"a tab after the directory", ":src\r\nC:\r\nCD \\P\t\r\n", Block{'C', "\\P"}},
    {"a blank after the drive", ":src\r\nC: \r\nCD \\P\r\n", Block{'C', "\\P"}},
    {"a quoted directory", ":src\r\nC:\r\nCD \"\\A B\\SRC\"\r\n", Block{'C', "\\A B\\SRC"}},
    {"cd in small letters", ":src\r\nC:\r\ncd \\p\r\n", Block{'C', "\\p"}},
    {"CHDIR", ":src\r\nC:\r\nCHDIR \\P\r\n", Block{'C', "\\P"}},
    {"line feeds alone", ":src\nC:\nCD \\P\n", Block{'C', "\\P"}},
    {"no CD line", ":src\r\nC:\r\nGOTO END\r\n", std::nullopt},
    {"a CD line without a directory", ":src\r\nC:\r\nCD \r\n", std::nullopt},
    {"another command that begins with CD", ":src\r\nC:\r\nCDX \\P\r\n", std::nullopt},
    {"no drive line", ":src\r\nCD \\P\r\nGOTO END\r\n", std::nullopt},
    {"a drive that is no letter", ":src\r\n1:\r\nCD \\P\r\n", std::nullopt},
    {"another label", ":srcs\r\nC:\r\nCD \\P\r\n", std::nullopt},
};

class GoBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "go_blocks.XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  // The blocks of "src" in a GO.BAT of the lines, with the index or without.
  std::vector<Block> blocks(const std::string& lines, bool indexed) const {
    fs::remove(root_ / "GO.IDX");
    std::ofstream(root_ / "GO.BAT", std::ios::binary) << "@ECHO OFF\r\nGOTO %1\r\n" << lines;
    const dos::Dos dos(dos::DriveTable::parse("C=" + root_.string()));
    const auto go_bat = dos.open_read("C:\\GO.BAT");
    const auto index = indexed ? gobat::LabelIndex::make(dos, "C:\\GO.BAT", go_bat->descriptor()) : nullptr;
    if (indexed && !index) ADD_FAILURE() << "no index";
    return blocks_of_label(index.get(), go_bat->descriptor(), "src");
  }

  fs::path root_;
};

TEST_F(GoBlocks, ReadsEachFormAsGoBatsLinesGiveIt) {
  for (const Case& c : kCases) {
    for (const bool indexed : {false, true}) {
      const std::vector<Block> found = blocks(c.lines, indexed);
      const std::string where = c.what + (indexed ? ", indexed" : "");
      if (!c.wanted) {
        EXPECT_TRUE(found.empty()) << where;
        continue;
      }
      ASSERT_EQ(found.size(), 1u) << where;
      EXPECT_EQ(found[0].drive, c.wanted->drive) << where;
      EXPECT_EQ(found[0].directory, c.wanted->directory) << where;
    }
  }
}

}  // namespace
}  // namespace pk::jump
