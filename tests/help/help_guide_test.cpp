// The help guide menu and the help pages on the screen, driven by scripted keys.

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "frame/look.h"
#include "help/help.h"
#include "help/help_pages.h"
#include "support/scripted_device.h"

namespace pk::help {
namespace {

using test::has_text;
namespace keys = screen::keys;

// Character codes of code page 437: the whole block, the lower half and the upper half. Cells hold
// these codes, not Unicode characters.
constexpr unsigned char kFullBlock = 219;
constexpr unsigned char kLowerHalf = 220;
constexpr unsigned char kUpperHalf = 223;

struct MenuItem {
  int row;
  std::string_view number;
  std::string_view text;
};

// In item order, so item n is entry n - 1 and stands on row 8 + 2n: item 3 on row 14. Each number
// is four characters wide with its blanks, which puts the item's text at column 24 when the number
// starts at column 20.
const MenuItem kMenuItems[] = {
    {10, " 1  ", "General Information & Overview"},
    {12, " 2  ", "Setup & Configuration: LD vs CHKDSK"},
    {14, " 3  ", "Setup & Configuration: Path Specs"},
    {16, " 4  ", "Setup & Configuration: Drive(s)"},
    {18, " 5  ", "How to Use the GO.BAT File"},
    {20, " 6  ", "Return to the Main Menu"},
};

struct TopicHead {
  std::string_view title;
  int col;
  int pages;
};

// Entry n - 1 belongs to topic n. Each column centres its title on 80 columns, rounded down: 35
// characters give (80 - 35) / 2 = 22. The page counts are written out here rather than taken from
// help_topics(), so a page added or lost there makes the key-counting tests fail.
const TopicHead kTopicHeads[] = {
    {"GENERAL INFORMATION & OVERVIEW", 25, 5},
    {"SETUP & CONFIGURATION: LD vs CHKDSK", 22, 1},
    {"SETUP & CONFIGURATION: PATH SPECS", 23, 3},
    {"SETUP & CONFIGURATION: DRIVE(S)", 24, 3},
    {"HOW TO USE THE GO.BAT FILE", 27, 3},
};

// Blanks fill the text up to the width; a longer text would be cut without notice. The longest
// menu text has 35 characters, so the width of 36 used below holds them all.
std::string padded(std::string_view text, std::size_t width) {
  std::string out(text);
  out.resize(width, ' ');
  return out;
}

bool is_cell(const screen::Screen& screen, int row, int col, unsigned char ch, int fg, int bg) {
  const screen::Cell& cell = screen.cell(row, col);
  return cell.ch == ch && cell.fg == fg && cell.bg == bg && !cell.blink;
}

// The title, the bar on one item and every other item in its plain colours.
::testing::AssertionResult shows_menu_with_bar_on(const screen::Screen& screen, int highlighted) {
  // Each has_text result is returned as it is when it fails, so the message tells which text and
  // colours were wrong.
  if (auto title = has_text(screen, 7, 32, "HELP GUIDE MENU", 15, 5); !title) return title;
  for (int item = 1; item <= 6; ++item) {
    const MenuItem& m = kMenuItems[item - 1];
    if (item == highlighted) {
      // Number and text are compared as one string because the bar covers both, and its blanks
      // too: 4 + 36 = 40 cells from column 20, all in 14 on 4. Off the bar, number and text differ
      // in colour and need a check each.
      auto bar = has_text(screen, m.row, 20, std::string(m.number) + padded(m.text, 36), 14, 4);
      if (!bar) return bar << " (bar on item " << item << ")";
      continue;
    }
    if (auto number = has_text(screen, m.row, 20, m.number, 14, 5); !number) return number;
    if (auto text = has_text(screen, m.row, 24, padded(m.text, 36), 10, 5); !text) return text;
  }
  return ::testing::AssertionSuccess();
}

// Samples two cells that no menu or page text covers, the second being the panel's last one at the
// bottom right. The fill tells the panels apart: 5 for the menu, 2 for a topic.
bool shows_panel(const screen::Screen& screen, int fill) {
  return is_cell(screen, 9, 15, kFullBlock, fill, 1) && is_cell(screen, 21, 70, kFullBlock, fill, 1);
}

struct HelpGuide : ::testing::Test {
  test::ScriptedDevice device;
  screen::Screen screen{device};

  // Only the fixture's own screen gets the title screen first. Tests that make a screen of their
  // own start without it, and so check the menu or title text but not the frame.
  void SetUp() override { frame::draw_title_screen(screen); }

  // Runs the help guide until the script is used up, to look at the screen.
  void run_until_script_ends() { EXPECT_THROW(help_guide(screen), test::ScriptExhausted); }
  // One key for every page of a topic: letters, Enter and an extended key.
  void end_every_page_of(int topic) {
    // The three kinds of key take turns, so a topic of three pages is ended once by each. Topics
    // count from 1; a topic of 0 would read before the table.
    const screen::Key page_keys[] = {keys::ch('x'), keys::ch(keys::kEnter), keys::ext(keys::kF1)};
    for (int page = 0; page < kTopicHeads[topic - 1].pages; ++page)
      device.idle().key(page_keys[page % 3]);
  }
};

TEST_F(HelpGuide, EntryShowsPanelTitleItemsAndTheBarOnItemOne) {
  device.idle();
  run_until_script_ends();
  EXPECT_TRUE(shows_menu_with_bar_on(screen, 1));
  // The bar spelled out in full, blanks included, so that this check does not rest on kMenuItems
  // or padded().
  EXPECT_TRUE(has_text(screen, 10, 20, " 1  General Information & Overview      ", 14, 4));
  EXPECT_TRUE(shows_panel(screen, 5));
  EXPECT_TRUE(is_cell(screen, 5, 40, kLowerHalf, 14, 1));
  EXPECT_TRUE(is_cell(screen, 22, 40, kUpperHalf, 14, 1));
  EXPECT_TRUE(is_cell(screen, 12, 10, kFullBlock, 14, 1));
  EXPECT_TRUE(device.tones.empty());
}

TEST_F(HelpGuide, ArrowsMoveTheBarAndWrapAtBothEnds) {
  struct Case {
    const char* name;
    std::vector<screen::Key> keys;
    int highlighted;
  };
  const screen::Key up = keys::ext(keys::kUp);
  const screen::Key down = keys::ext(keys::kDown);
  // The bar starts on item 1 in each case. Six times down goes through 2, 3, 4, 5 and 6 and wraps
  // to 1; twice up wraps to 6 and ends on 5.
  const Case cases[] = {
      {"down", {down}, 2},
      {"down twice", {down, down}, 3},
      {"up from item 1", {up}, 6},
      {"up then down", {up, down}, 1},
      {"down from item 6", {down, down, down, down, down, down}, 1},
      {"up twice", {up, up}, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new device and screen for each case, so that no key, tone or drawn cell is carried over
    // from the one before.
    test::ScriptedDevice keyed;
    screen::Screen s{keyed};
    for (screen::Key key : c.keys) keyed.idle().key(key);
    keyed.idle();
    EXPECT_THROW(help_guide(s), test::ScriptExhausted);
    EXPECT_TRUE(shows_menu_with_bar_on(s, c.highlighted));
    EXPECT_TRUE(keyed.tones.empty());
  }
}

TEST_F(HelpGuide, SixAndEnterOnItemSixReturnAtOnceWithoutABeep) {
  struct Case {
    const char* name;
    std::vector<screen::Key> keys;
  };
  // The last case reaches item 6 by wrapping upwards from item 1, which saves five times down.
  const Case cases[] = {
      {"6 on item 1", {keys::ch('6')}},
      {"6 on item 3", {keys::ext(keys::kDown), keys::ext(keys::kDown), keys::ch('6')}},
      {"Enter on item 6", {keys::ext(keys::kUp), keys::ch(keys::kEnter)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScriptedDevice keyed;
    screen::Screen s{keyed};
    for (screen::Key key : c.keys) keyed.key(key);
    keyed.idle();  // left over: the guide must return before it polls again
    EXPECT_NO_THROW(help_guide(s));
    EXPECT_FALSE(keyed.script_done());
    EXPECT_TRUE(keyed.tones.empty());
  }
}

TEST_F(HelpGuide, EveryOtherKeyBeepsAndChangesNothing) {
  const screen::Key refused[] = {keys::ext(keys::kHome), keys::ext(keys::kEnd),
                                 keys::ext(keys::kF1),   keys::ext(keys::kPgDn),
                                 keys::ch('A'),          keys::ch('7'),
                                 keys::ch('0'),          keys::ch(keys::kEscape),
                                 keys::ch(keys::kBackspace), keys::ch(' '),
                                 // Alt+N: NUL and scan code 49, which is also the code of "1".
                                 keys::ext(49)};
  for (screen::Key key : refused) {
    SCOPED_TRACE(::testing::Message() << "key " << int(key.code) << (key.extended ? " extended" : ""));
    test::ScriptedDevice keyed;
    screen::Screen s{keyed};
    // The bar is moved to item 2 before the refused key, so a key that wrongly sent it back to
    // item 1 would show. The tones must be exactly one pair, which also proves that the arrow made
    // none.
    keyed.ext(keys::kDown).idle().key(key).idle();
    EXPECT_THROW(help_guide(s), test::ScriptExhausted);
    EXPECT_EQ(keyed.tones, (std::vector<test::Tone>{{600, 3}, {500, 3}}));
    EXPECT_TRUE(shows_menu_with_bar_on(s, 2));
  }
}

TEST_F(HelpGuide, DigitOpensItsTopicWithoutMovingTheBar) {
  // Item 2 is highlighted when 4 is typed, so the title of topic 4 shows that the digit chose the
  // topic and not the bar.
  device.ext(keys::kDown).text("4").idle();
  run_until_script_ends();
  EXPECT_TRUE(has_text(screen, 7, 24, "SETUP & CONFIGURATION: DRIVE(S)", 15, 2));
  EXPECT_TRUE(shows_panel(screen, 2));
}

TEST_F(HelpGuide, AfterATopicTheWholeMenuReturnsWithTheBarWhereItWas) {
  device.ext(keys::kDown).text("4");
  end_every_page_of(4);
  device.idle();
  run_until_script_ends();
  // The topic left the panel in colour 2; fill 5 shows that the menu's panel was drawn anew and
  // not only its text.
  EXPECT_TRUE(shows_panel(screen, 5));
  EXPECT_TRUE(shows_menu_with_bar_on(screen, 2));
  EXPECT_TRUE(device.tones.empty());
}

TEST_F(HelpGuide, EnterOpensTheHighlightedItemsTopicAndDigitsDoTheSame) {
  for (int topic = 1; topic <= 5; ++topic) {
    for (bool by_enter : {true, false}) {
      SCOPED_TRACE(::testing::Message() << "topic " << topic << (by_enter ? " by Enter" : " by digit"));
      test::ScriptedDevice keyed;
      screen::Screen s{keyed};
      // Topic n needs n - 1 steps down. The digit runs take the same steps, so both ways start
      // with the bar on the same item.
      for (int i = 1; i < topic; ++i) keyed.ext(keys::kDown);
      keyed.key(by_enter ? keys::ch(keys::kEnter) : keys::ch(static_cast<unsigned char>('0' + topic)));
      // The key that opens the topic is the last in the script, so the topic's first wait for a
      // key throws and leaves page one on the screen.
      EXPECT_THROW(help_guide(s), test::ScriptExhausted);
      const TopicHead& head = kTopicHeads[topic - 1];
      EXPECT_TRUE(has_text(s, 7, head.col, head.title, 15, 2));
    }
  }
}

TEST_F(HelpGuide, TheBarStartsOnItemOneAtEveryEntry) {
  // The first call ends at the 6 with the bar on item 3. The idle entry is left for the second
  // call, which must not remember that item.
  device.ext(keys::kDown).ext(keys::kDown).text("6").idle();
  help_guide(screen);
  run_until_script_ends();
  EXPECT_TRUE(shows_menu_with_bar_on(screen, 1));
}

TEST_F(HelpGuide, TopicThenSixLeavesTheGuide) {
  // Topic 2 has one page, so one key ends it and the 6 after it has to reach the menu. A page that
  // took a second key would swallow the 6.
  device.text("2");
  end_every_page_of(2);
  device.text("6").idle();
  EXPECT_NO_THROW(help_guide(screen));
  EXPECT_FALSE(device.script_done());
}

// Every page of a topic on a fresh green panel: the title, the body lines in
// blue on green, the prompt, and the fill everywhere else inside the frame.
::testing::AssertionResult shows_page(const screen::Screen& s, const HelpTopic& topic,
                                      const HelpPage& page) {
  // One element more than the 25 rows and 80 columns, so that the screen's positions, which count
  // from 1, serve as indices directly.
  std::array<std::array<bool, 81>, 26> written{};
  auto mark = [&](int row, int col, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) written[row][col + static_cast<int>(i)] = true;
  };
  if (auto title = has_text(s, 7, topic.title_col, topic.title, 15, 2); !title) return title;
  mark(7, topic.title_col, topic.title);
  for (const HelpLine& line : page.body) {
    if (auto body = has_text(s, line.row, line.col, line.text, 1, 2); !body) return body;
    mark(line.row, line.col, line.text);
  }
  // The prompt is dereferenced without a test, so a page handed to this function must have one.
  if (auto prompt = has_text(s, 21, page.prompt->col, page.prompt->text, 10, 2); !prompt)
    return prompt;
  mark(21, page.prompt->col, page.prompt->text);
  // Catches text left over from the page before. The fill is a full block in 2 on 1, so even a
  // blank on a green background counts as a difference unless this page's own text covers the
  // cell.
  for (int row = 6; row <= 21; ++row)
    for (int col = 11; col <= 70; ++col)
      if (!written[row][col] && !is_cell(s, row, col, kFullBlock, 2, 1))
        return ::testing::AssertionFailure()
               << "row " << row << " col " << col << " is not the green fill: row reads \""
               << test::row_text(s, row) << "\"";
  return ::testing::AssertionSuccess();
}

TEST(HelpPagesOnScreen, EachPageIsDrawnWholeOnAFreshPanel) {
  for (int t = 1; t <= 5; ++t) {
    const HelpTopic& topic = help_topics()[static_cast<std::size_t>(t - 1)];
    for (int p = 1; p <= static_cast<int>(topic.pages.size()); ++p) {
      SCOPED_TRACE(::testing::Message() << "topic " << t << " page " << p);
      test::ScriptedDevice keyed;
      screen::Screen s{keyed};
      frame::draw_title_screen(s);
      // Page p is reached with p - 1 keys; the wait for the next key then throws with that page
      // still on the screen.
      for (int i = 1; i < p; ++i) keyed.text("x");
      EXPECT_THROW(show_help_topic(s, t), test::ScriptExhausted);
      EXPECT_TRUE(shows_page(s, topic, topic.pages[static_cast<std::size_t>(p - 1)]));
    }
  }
}

TEST(HelpPagesOnScreen, OneKeyEndsEachPageAndTheTopicReturnsAfterItsLast) {
  for (int t = 1; t <= 5; ++t) {
    SCOPED_TRACE(::testing::Message() << "topic " << t);
    const int pages = kTopicHeads[t - 1].pages;
    test::ScriptedDevice short_by_one;
    screen::Screen s1{short_by_one};
    // One key too few must leave the topic waiting, and the exact number below must end it.
    // Together they pin one key to each page. For topic 2 this script is empty.
    short_by_one.text(std::string(static_cast<std::size_t>(pages - 1), 'x'));
    EXPECT_THROW(show_help_topic(s1, t), test::ScriptExhausted);

    test::ScriptedDevice enough;
    screen::Screen s2{enough};
    // The idle polls come before the first key and must not turn a page; the one at the end must
    // be left over when the topic returns.
    enough.idle(3).text(std::string(static_cast<std::size_t>(pages), 'x')).idle();
    EXPECT_NO_THROW(show_help_topic(s2, t));
    EXPECT_FALSE(enough.script_done());
  }
}

TEST(HelpPagesOnScreen, AnExtendedKeyMovesOnByExactlyOnePage) {
  const HelpTopic& overview = help_topics()[0];
  test::ScriptedDevice keyed;
  screen::Screen s{keyed};
  // Two extended keys must lead to the third page, pages[2]. If the NUL and the scan code each
  // counted as a key, the topic would stand on its fifth page instead.
  keyed.ext(keys::kUp).ext(keys::kF1);
  EXPECT_THROW(show_help_topic(s, 1), test::ScriptExhausted);
  EXPECT_TRUE(shows_page(s, overview, overview.pages[2]));
}

TEST(HelpPagesOnScreen, TopicTwoIsOnePageEndingWithTheReturnPrompt) {
  test::ScriptedDevice keyed;
  screen::Screen s{keyed};
  EXPECT_THROW(show_help_topic(s, 2), test::ScriptExhausted);
  EXPECT_TRUE(has_text(s, 21, 20, "Press any key to return to the Help Menu", 10, 2));
}

TEST(HelpPagesOnScreen, TopicOneEndsItsPagesWithItsOwnPrompts) {
  for (int p = 1; p <= 5; ++p) {
    SCOPED_TRACE(::testing::Message() << "page " << p);
    test::ScriptedDevice keyed;
    screen::Screen s{keyed};
    keyed.text(std::string(static_cast<std::size_t>(p - 1), 'x'));
    EXPECT_THROW(show_help_topic(s, 1), test::ScriptExhausted);
    // The last page has a prompt of its own, and its wording differs from topic 2's by the missing
    // "the", so the two are checked apart.
    if (p < 5)
      EXPECT_TRUE(has_text(s, 21, 25, "Press any key to see next page", 10, 2));
    else
      EXPECT_TRUE(has_text(s, 21, 22, "Press any key to return to Help Menu", 10, 2));
  }
}

TEST(HelpPagesOnScreen, ATopicOutsideOneToFiveShowsNothing) {
  for (int topic : {0, 6, -1}) {
    test::ScriptedDevice keyed;
    screen::Screen s{keyed};
    // Something has to be on the screen first, or a call that cleared it could pass unseen. The
    // script is empty, so a wait for a key would throw.
    frame::draw_title_screen(s);
    const screen::Grid before = s.cells();
    EXPECT_NO_THROW(show_help_topic(s, topic));
    EXPECT_EQ(s.cells(), before);
  }
}

}  // namespace
}  // namespace pk::help
