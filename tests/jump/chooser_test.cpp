// The chooser's keys over a list of 40 directories: typing narrows and
// Backspace widens, the bar moves by a row, a page and to either end (Up
// and Down wrap, as in the menus), Enter on an empty list is refused.

#include "jump/chooser.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "support/go_bat_text.h"
#include "support/temp_dir.h"

namespace pk::jump {
namespace {

namespace k = screen::keys;

// Writes a GO.BAT whose labels alternate EVEN0, ODD1, EVEN2 up to ODD39, so the number in a label
// is also its row. The list is used after the descriptor it was read from is closed.
DirectoryList forty_directories(const test::TempDir& dir) {
  std::string blocks;
  for (int i = 0; i < 40; ++i) {
    const std::string name = (i % 2 == 0 ? "EVEN" : "ODD") + std::to_string(i);
    blocks += test::go_bat_block(name, 'C', "\\" + name);
  }
  test::write_host_file(dir.path() / "GO.BAT", test::go_bat_text(blocks));
  const int fd = ::open((dir.path() / "GO.BAT").c_str(), O_RDONLY | O_CLOEXEC);
  DirectoryList list = DirectoryList::read(fd, SkipList::standard());
  ::close(fd);
  return list;
}

TEST(Chooser, KeysNarrowAndMoveTheBar) {
  const test::TempDir dir;
  const DirectoryList list = forty_directories(dir);
  Chooser chooser(list, "");
  // Looks the label up anew at each call, so it follows the bar; the test calls it only while
  // something matches.
  const auto bar = [&] { return std::string(list.label(chooser.highlighted())); };
  ASSERT_EQ(chooser.matches().size(), 40u);
  struct Move {
    screen::Key key;
    std::string label;
  };
  // Each move starts where the last one ended, so their order matters. A page is 16 rows: 1, 17,
  // 33, then 39, since 49 would pass the end. Down from 39 wraps to 0, Up from 0 wraps to 39, and
  // PgUp leads to 23.
  const std::vector<Move> moves = {
      {k::ext(k::kDown), "ODD1"},  {k::ext(k::kPgDn), "ODD17"}, {k::ext(k::kPgDn), "ODD33"},
      {k::ext(k::kPgDn), "ODD39"}, {k::ext(k::kDown), "EVEN0"}, {k::ext(k::kUp), "ODD39"},
      {k::ext(k::kPgUp), "ODD23"}, {k::ext(k::kHome), "EVEN0"}, {k::ext(k::kEnd), "ODD39"},
  };
  for (const Move& move : moves) {
    EXPECT_EQ(chooser.take(move.key), Chooser::Step::Stay);
    EXPECT_EQ(bar(), move.label);
  }
  EXPECT_EQ(chooser.take(k::ch('o')), Chooser::Step::Stay);
  EXPECT_EQ(chooser.take(k::ch('d')), Chooser::Step::Stay);
  EXPECT_EQ(chooser.take(k::ch('d')), Chooser::Step::Stay);
  EXPECT_EQ(chooser.take(k::ch('3')), Chooser::Step::Stay);
  EXPECT_EQ(chooser.matches().size(), 6u);  // ODD3, ODD31 ... ODD39
  // The bar stood on ODD39, which still matches, yet typing has brought it to the first match.
  EXPECT_EQ(bar(), "ODD3");
  EXPECT_EQ(chooser.take(k::ch('x')), Chooser::Step::Stay);
  EXPECT_TRUE(chooser.matches().empty());
  EXPECT_EQ(chooser.take(k::ch(k::kEnter)), Chooser::Step::Refused);
  // With no rows left, moving the bar is refused just as Enter is.
  EXPECT_EQ(chooser.take(k::ext(k::kDown)), Chooser::Step::Refused);
  EXPECT_EQ(chooser.take(k::ch(k::kBackspace)), Chooser::Step::Stay);
  // Backspace took only the x, and the text keeps the small letters as typed although the labels
  // are in capitals.
  EXPECT_EQ(chooser.text(), "odd3");
  EXPECT_EQ(chooser.matches().size(), 6u);
  EXPECT_EQ(chooser.take(k::ch(k::kEnter)), Chooser::Step::Chosen);
  // The same chooser goes on taking keys after Chosen; F1 is refused even with matches on show.
  EXPECT_EQ(chooser.take(k::ext(k::kF1)), Chooser::Step::Refused);
  EXPECT_EQ(chooser.take(k::ch(k::kEscape)), Chooser::Step::Left);
  EXPECT_EQ(chooser.take(k::ch(3)), Chooser::Step::Left);  // Ctrl-C
}

}  // namespace
}  // namespace pk::jump
