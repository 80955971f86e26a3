// Checks over the help text itself: titles, prompts, page counts, where each
// block of prose lies and what it speaks of, and the sample lines.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

#include "help/help_pages.h"

namespace pk::help {
namespace {

// Rows 9 to 19 are both usable, so a page body holds at most eleven lines.
constexpr int kFirstBodyRow = 9;
constexpr int kLastBodyRow = 19;
// A paragraph's first line is indented three columns past its further lines, which is how the
// tests tell the two apart.
constexpr int kParagraphCol = 17;
constexpr int kContinuationCol = 14;
// The last column that text may fill, itself included: a line starting at column 14 has room for
// 56 characters, one at 17 for 53.
constexpr int kLastCol = 69;

// Halves the free space of an 80-column row, rounding down: 30 characters give column 25, and 33
// give 23, with the spare column on the right. The cast keeps the subtraction signed, so a text
// over 80 characters yields a negative number rather than a huge one.
int centred_col(std::string_view text) { return (80 - static_cast<int>(text.size())) / 2; }
// The column of the last character itself, hence the minus one: three characters from column 17
// end at 19.
int last_col(const HelpLine& line) { return line.col + static_cast<int>(line.text.size()) - 1; }

// Topics and pages are numbered from 1, as in the layout table, so topic 3 page 2 is read at index
// 2 and then index 1. The caller must pass numbers that exist; EveryPageHasOneLayout holds the
// table to the upper limits.
const HelpPage& page_of(int topic, int page) {
  return help_topics()[static_cast<std::size_t>(topic - 1)]
      .pages[static_cast<std::size_t>(page - 1)];
}

// A block of prose: its rows, the terms that it must use (which may run over
// a line end), and the quoted items that it must show exactly, each on one line.
struct Block {
  // Both rows belong to the block, so a block of one line has the same number twice.
  int first_row;
  int last_row;
  std::vector<std::string_view> terms = {};
  std::vector<std::string_view> quoted = {};
};

// A sample line standing alone at its own column.
struct Sample {
  int row;
  int col;
  std::string_view text;
};

// What one page must show. Samples stand on rows outside the page's blocks, because block_lines
// picks by row alone and would otherwise mix a sample into the prose.
struct PageLayout {
  int topic;
  int page;
  std::vector<Block> blocks;
  std::vector<Sample> samples = {};
};

// The table is built on the first call and shared by the tests afterwards. Rows that no block or
// sample covers must stay blank: on topic 1 page 4 these are rows 12 and 16, and a line there is
// reported as stray.
const std::vector<PageLayout>& layouts() {
  static const std::vector<PageLayout> all{
      {1, 1,
       {{9, 15, {"GO.BAT", "GO followed by", "directory", "current"}},
        {16, 19, {}, {"C:\\DOS\\BATCH", "F:\\WP51\\DOCUMENTS\\REPORTS", "GO REPORTS"}}}},
      {1, 2,
       {{9, 15, {"Setup/Configuration Program", "option 2", "drives", "CHKDSK.EXE", "LD.EXE"}},
        {16, 19, {"two temporary files", "TEMP.FIL", "--------", "erases"}}}},
      {1, 3,
       {{9, 12, {"PATHKITE.SET", "defaults"}},
        {13, 17, {"again", "added, deleted or renamed", "GO.BAT"}}},
       {{19, 14, "SYSTEM REQUIREMENTS: Color Monitor & DOS 3.3 or higher"}}},
      {1, 4,
       {{9, 11, {"two ways"}},
        {13, 14, {"Up and Down arrow keys", "Enter"}},
        {15, 15, {"number", "2"}},
        {17, 19, {"Drive Selection Menu", "Home and End", "start or the end"}}}},
      {1, 5,
       {{9, 14, {"free disk space", "default directory", "LD.EXE", "CHKDSK.EXE", "directories and files"}},
        {15, 19, {"1 Kb", "10,000 Kb", "LD.EXE", "1,000 Kb", "CHKDSK.EXE"}}}},
      {2, 1,
       {{9, 16, {"Norton Utilities file LD.EXE", "MS-DOS file CHKDSK.EXE", "faster",
                 "Setup/Configuration Program", "not available"}},
        {17, 19, {"equally good", "speed"}}}},
      {3, 1,
       {{9, 14, {"LD.EXE", "CHKDSK.EXE", "Setup/Configuration Program", "full path", "drive letter"}},
        {15, 19, {"backslash", "file's name", "in front", "upper case", "Backspace"}}}},
      {3, 2,
       {{9, 11, {"CHKDSK.EXE", "drive C:"}, {"\\DOS"}},
        {13, 14, {"in front", "file's name"}},
        {16, 19, {"Enter", "checks the path", "cannot be found"}}},
       {{12, 37, "C:\\DOS"}, {15, 32, "C:\\DOS\\CHKDSK.EXE"}}},
      {3, 3,
       {{9, 10, {"error message", "verification", "two things"}},
        {12, 12, {"First", "path does not exist"}},
        {13, 14, {"Second", "path exists", "file is not in that directory"}},
        {16, 18, {"leave", "LD.EXE", "CHKDSK.EXE", "Setup/Configuration Program again"}}}},
      {4, 1,
       {{9, 12, {"GO.BAT", "Drive Selection Menu", "A to Z"}},
        {13, 13, {"two ways"}},
        {15, 17, {"highlight bar", "Up and Down arrow keys", "Enter"}},
        {18, 19, {"letter key", "C key", "drive C:"}}}},
      {4, 2,
       {{9, 17, {"Home and End", "start", "end of the list", "All", "C: to Z:", "one by one",
                 "order of importance", "most used directories first"}},
        {18, 19, {"Done!", "Enter"}}}},
      {4, 3, {{9, 13, {"floppy disk drives", "practical use only for hard drives"}}}},
      {5, 1,
       {{9, 13, {"build GO.BAT", "added, deleted or renamed"}},
        {14, 19, {"DOS prompt", "any directory on any drive"},
         {"C:\\DOS\\UTILITY\\BATCH", "GO MEMOS", "H:\\SS\\1992\\MARCH\\MEMOS"}}}},
      {5, 2,
       {{9, 11, {"GO alone", "Enter", "syntax"}},
        {13, 14, {"directory name", "does not"}},
        {16, 19, {"same name", "listed first in GO.BAT", "order of importance"}}},
       {{12, 30, "SYNTAX: GO directory"}, {15, 32, "Label not found"}}},
      {5, 3,
       {{9, 10, {"three directories"}, {"\\MEMOS"}},
        {14, 16, {"GO MEMOS", "first in GO.BAT"}},
        {17, 19, {"identical names", "order", "drives", "GO.BAT"}}},
       {{11, 29, "C:\\WP51\\MEMOS"}, {12, 29, "C:\\WS\\DOCUMENT\\MEMOS"},
        {13, 29, "H:\\SS\\1992\\MARCH\\MEMOS"}}},
  };
  return all;
}

// Row, column and text must all agree. A sample that has moved or been reworded therefore counts
// as prose and is held to the rules for prose as well.
bool is_sample(const PageLayout& layout, const HelpLine& line) {
  for (const Sample& sample : layout.samples)
    if (sample.row == line.row && sample.col == line.col && sample.text == line.text) return true;
  return false;
}

// Keeps the order of the page body, so the first element is the block's top line as long as the
// rows ascend, which BodyLinesStayWithinRowsAndColumnsOneLinePerRow checks.
std::vector<HelpLine> block_lines(const HelpPage& page, const Block& block) {
  std::vector<HelpLine> lines;
  for (const HelpLine& line : page.body)
    if (line.row >= block.first_row && line.row <= block.last_row) lines.push_back(line);
  return lines;
}

// Puts one blank where a line ends, so a term split as "two temporary" and "files" is still found
// as "two temporary files". This relies on lines having no blanks at either end.
std::string joined(const std::vector<HelpLine>& lines) {
  std::string text;
  for (const HelpLine& line : lines) {
    if (!text.empty()) text += ' ';
    text += line.text;
  }
  return text;
}

std::string where(int topic, int page) {
  return "topic " + std::to_string(topic) + " page " + std::to_string(page);
}

TEST(HelpPages, TopicsHaveTheirTitlesColumnsAndPageCounts) {
  struct Expected {
    std::string_view title;
    int col;
    std::size_t pages;
  };
  // The order matters: the position in this list plus one is the topic number used in the layout
  // table.
  const Expected expected[] = {
      {"GENERAL INFORMATION & OVERVIEW", 25, 5},
      {"SETUP & CONFIGURATION: LD vs CHKDSK", 22, 1},
      {"SETUP & CONFIGURATION: PATH SPECS", 23, 3},
      {"SETUP & CONFIGURATION: DRIVE(S)", 24, 3},
      {"HOW TO USE THE GO.BAT FILE", 27, 3},
  };
  // Must stop the test on a mismatch, since the loop below indexes the topics by the length of the
  // expected list.
  ASSERT_EQ(help_topics().size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const HelpTopic& topic = help_topics()[i];
    EXPECT_EQ(topic.title, expected[i].title);
    EXPECT_EQ(topic.title_col, expected[i].col) << topic.title;
    EXPECT_EQ(topic.pages.size(), expected[i].pages) << topic.title;
  }
}

TEST(HelpPages, TitlesAndPromptsAreCentred) {
  for (const HelpTopic& topic : help_topics()) {
    EXPECT_EQ(topic.title_col, centred_col(topic.title)) << topic.title;
    for (const HelpPage& page : topic.pages) {
      // The prompt is a pointer and is dereferenced on the next line, so a null one has to end the
      // test here.
      ASSERT_NE(page.prompt, nullptr) << topic.title;
      EXPECT_EQ(page.prompt->col, centred_col(page.prompt->text)) << page.prompt->text;
    }
  }
}

TEST(HelpPages, EachPageEndsWithItsPrompt) {
  for (std::size_t t = 0; t < help_topics().size(); ++t) {
    const HelpTopic& topic = help_topics()[t];
    for (std::size_t p = 0; p < topic.pages.size(); ++p) {
      // A topic with a single page, such as topic 2, has its last page at once and so shows the
      // prompt for returning to the menu.
      const bool last = p + 1 == topic.pages.size();
      std::string_view expected;
      // The first topic words its prompts without "the" before "Help Menu" and "next page"; the
      // other topics have it.
      if (t == 0)
        expected = last ? "Press any key to return to Help Menu" : "Press any key to see next page";
      else
        expected = last ? "Press any key to return to the Help Menu"
                        : "Press any key to see the next page";
      EXPECT_EQ(topic.pages[p].prompt->text, expected)
          << where(static_cast<int>(t + 1), static_cast<int>(p + 1));
    }
  }
}

TEST(HelpPages, BodyLinesStayWithinRowsAndColumnsOneLinePerRow) {
  for (const HelpTopic& topic : help_topics()) {
    for (const HelpPage& page : topic.pages) {
      // Starts again for each page. The strict comparison below demands ascending rows and also
      // rules out two lines on one row.
      int previous_row = 0;
      for (const HelpLine& line : page.body) {
        SCOPED_TRACE(std::string(topic.title) + ": \"" + std::string(line.text) + "\"");
        EXPECT_GE(line.row, kFirstBodyRow);
        EXPECT_LE(line.row, kLastBodyRow);
        EXPECT_GT(line.row, previous_row);
        EXPECT_GE(line.col, kContinuationCol);
        // For example, the system requirements line has 54 characters from column 14 and so ends
        // at column 67.
        EXPECT_LE(last_col(line), kLastCol);
        // Calling front or back on an empty view is undefined, so an empty line ends the test
        // before they are reached.
        ASSERT_FALSE(line.text.empty());
        EXPECT_NE(line.text.front(), ' ');
        EXPECT_NE(line.text.back(), ' ');
        // Where char is signed, a byte above 127 would reach isprint as a negative number, which
        // it does not accept; the cast prevents that.
        for (char c : line.text) EXPECT_TRUE(std::isprint(static_cast<unsigned char>(c)));
        previous_row = line.row;
      }
    }
  }
}

// The tests that check content loop over the table and not over the pages, so a page without an
// entry would go unnoticed there. This test closes that gap and also checks the other direction,
// that each entry names an existing page.
TEST(HelpPages, EveryPageHasOneLayout) {
  for (int t = 1; t <= static_cast<int>(help_topics().size()); ++t) {
    const int pages = static_cast<int>(help_topics()[static_cast<std::size_t>(t - 1)].pages.size());
    for (int p = 1; p <= pages; ++p) {
      int found = 0;
      // Each match adds one, so a missing entry gives 0 and a duplicate gives 2.
      for (const PageLayout& layout : layouts()) found += layout.topic == t && layout.page == p;
      EXPECT_EQ(found, 1) << where(t, p);
    }
  }
  for (const PageLayout& layout : layouts()) {
    // The topic has to be checked first because the next check uses it as an index.
    ASSERT_LE(layout.topic, static_cast<int>(help_topics().size()));
    ASSERT_LE(layout.page, static_cast<int>(
                               help_topics()[static_cast<std::size_t>(layout.topic - 1)].pages.size()))
        << where(layout.topic, layout.page);
  }
}

TEST(HelpPages, SampleLinesStandAtTheirRowsAndColumns) {
  for (const PageLayout& layout : layouts()) {
    const HelpPage& page = page_of(layout.topic, layout.page);
    for (const Sample& sample : layout.samples) {
      // The comparison below does nothing when the row is empty, so without this search a sample
      // that vanished would pass.
      bool found = false;
      for (const HelpLine& line : page.body) found = found || line.row == sample.row;
      EXPECT_TRUE(found) << where(layout.topic, layout.page) << ": nothing on row " << sample.row;
      for (const HelpLine& line : page.body) {
        // Selects by row only, so that a wrong column or wording shows up as a difference instead
        // of as a missing line.
        if (line.row != sample.row) continue;
        EXPECT_EQ(line.col, sample.col) << sample.text;
        EXPECT_EQ(line.text, sample.text);
      }
    }
  }
}

TEST(HelpPages, ProseLiesInItsBlocksAndParagraphsStartAtColumn17) {
  for (const PageLayout& layout : layouts()) {
    const HelpPage& page = page_of(layout.topic, layout.page);
    SCOPED_TRACE(where(layout.topic, layout.page));
    for (const Block& block : layout.blocks) {
      const std::vector<HelpLine> lines = block_lines(page, block);
      // An empty block ends the test here, before front is called on it.
      ASSERT_FALSE(lines.empty()) << "rows " << block.first_row << "-" << block.last_row;
      EXPECT_EQ(lines.front().col, kParagraphCol) << lines.front().text;
    }
    // Zero makes a page that opens with a continuation line fail, as row 9 does not follow row 0.
    int previous_prose_row = 0;
    for (const HelpLine& line : page.body) {
      // Samples are skipped without updating the previous row, so prose after a sample must open a
      // new paragraph. On topic 3 page 2 the sample is on row 12: a continuation on row 13 would
      // need prose on row 12 and fails.
      if (is_sample(layout, line)) continue;
      bool in_block = false;
      for (const Block& block : layout.blocks)
        in_block = in_block || (line.row >= block.first_row && line.row <= block.last_row);
      EXPECT_TRUE(in_block) << "stray line on row " << line.row << ": " << line.text;
      EXPECT_TRUE(line.col == kParagraphCol || line.col == kContinuationCol) << line.text;
      // A further line of a paragraph follows the line before it directly.
      if (line.col == kContinuationCol) {
        EXPECT_EQ(line.row, previous_prose_row + 1) << line.text;
      }
      previous_prose_row = line.row;
    }
  }
}

TEST(HelpPages, EachBlockSpeaksOfWhatItMust) {
  for (const PageLayout& layout : layouts()) {
    const HelpPage& page = page_of(layout.topic, layout.page);
    for (const Block& block : layout.blocks) {
      SCOPED_TRACE(where(layout.topic, layout.page) + " rows " + std::to_string(block.first_row) +
                   "-" + std::to_string(block.last_row));
      const std::vector<HelpLine> lines = block_lines(page, block);
      // Terms are searched for in the joined text and quoted items in the single lines, since a
      // path or command broken over two lines could not be read as one. Both searches heed upper
      // and lower case.
      const std::string text = joined(lines);
      for (std::string_view term : block.terms)
        EXPECT_NE(text.find(term), std::string::npos) << "missing \"" << term << "\" in " << text;
      for (std::string_view quoted : block.quoted) {
        bool on_one_line = false;
        for (const HelpLine& line : lines)
          on_one_line = on_one_line || line.text.find(quoted) != std::string_view::npos;
        EXPECT_TRUE(on_one_line) << "\"" << quoted << "\" not shown whole on one line";
      }
    }
  }
}

}  // namespace
}  // namespace pk::help
