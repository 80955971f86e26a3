// The batch-file reader on a batch file held in memory: its lines, GOTO
// forward and from the top, and the filter of labels seen, which decides
// whether a GOTO rewinds; then the same jumps on a file of a drive, where
// GOTO goes through the label search, against the reading in memory.

#include "interpreter/batch_file.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "interpreter/line_parsing.h"
#include "dos/dos_fixture.h"
#include "interpreter/memory_batch.h"

namespace pk::dos {
namespace {

using test::MemoryBatch;

std::string lines_of(std::initializer_list<std::string_view> lines) {
  std::string text;
  for (const std::string_view line : lines) text += std::string(line) + "\r\n";
  return text;
}

// The reader over a batch file in memory, with its source kept in sight.
struct InMemory {
  explicit InMemory(std::string text, std::size_t piece = SIZE_MAX) {
    auto owned = std::make_unique<MemoryBatch>(std::move(text), piece);
    source = owned.get();
    file = std::make_unique<BatchFile>(std::move(owned));
  }
  std::string next() { return file->next_line().value_or("<end>"); }

  MemoryBatch* source;
  std::unique_ptr<BatchFile> file;
};

std::vector<std::string> every_line(BatchFile& file) {
  std::vector<std::string> lines;
  while (const auto line = file.next_line()) lines.push_back(*line);
  return lines;
}

struct LinesCase {
  std::string text;
  std::vector<std::string> lines;
};

TEST(BatchFileInMemory, ReadsLinesAtCrLfAndLfUpToCtrlZInPiecesOfAnySize) {
  const std::string big(kLongestLine, 'b');  // two of them cross the reader's buffer
  const std::vector<LinesCase> cases = {
      {"", {}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"\r\n\r\nx", {"", "", "x"}},
      {"a\r\r\n", {"a\r"}},  // one carriage return dropped, not two
      {"a\r\n\x1a" "after\r\n", {"a"}},
      {"a\x1a", {"a"}},
      {big + "\r\n" + big, {big, big}},
  };
  for (const std::size_t piece : {1UL, 7UL, SIZE_MAX}) {
    for (const LinesCase& c : cases) {
      InMemory batch(c.text, piece);
      EXPECT_EQ(every_line(*batch.file), c.lines) << "piece " << piece << " text size " << c.text.size();
    }
  }
}

TEST(BatchFileInMemory, CutsALongLineAndReadsPastItsRest) {
  const std::string longer(3 * kLongestLine, 'x');
  InMemory batch(longer + "\r\nnext\r\n");
  EXPECT_EQ(batch.next(), longer.substr(0, kLongestLine + 1));
  EXPECT_EQ(batch.next(), "next");
}

TEST(BatchFileInMemory, GotoForwardThenFromTheTop) {
  InMemory batch(lines_of({"one", ":B", "two", ":A", "three"}));
  EXPECT_EQ(batch.next(), "one");
  ASSERT_TRUE(batch.file->go_to("A"));  // forward
  EXPECT_EQ(batch.next(), "three");
  ASSERT_TRUE(batch.file->go_to("B"));  // behind: from the top
  EXPECT_EQ(batch.next(), "two");
  EXPECT_EQ(batch.next(), ":A");
  ASSERT_TRUE(batch.file->go_to("B"));  // the line just read
  EXPECT_EQ(batch.next(), "two");
  EXPECT_FALSE(batch.file->go_to("C"));
  EXPECT_EQ(batch.next(), "<end>");
}

TEST(BatchFileInMemory, TheFirstLineThatCarriesTheLabelWins) {
  InMemory batch(lines_of({":x", "first", ":X", "second", ":x", "third"}));
  ASSERT_TRUE(batch.file->go_to("x"));
  EXPECT_EQ(batch.next(), "first");
  EXPECT_EQ(batch.next(), ":X");
  ASSERT_TRUE(batch.file->go_to("X"));  // from the top, not the next one on
  EXPECT_EQ(batch.next(), "first");
}

TEST(BatchFileInMemory, LabelsCompareWithoutRegardToAsciiCaseAndBlanks) {
  struct Case {
    std::string line;
    std::string label;
    bool found;
  };
  const std::vector<Case> cases = {
      {":Memos", "MEMOS", true},   {":MEMOS", "memos", true},   {"  \t:Memos  ", "Memos", true},
      {": Memos", "Memos", true},  {":M\x81LLER", "m\x81ller", true}, {":M\x9aLLER", "m\x81ller", false},
      {":Memo", "Memos", false},   {"Memos", "Memos", false},    {"x:Memos", "Memos", false},
  };
  for (const Case& c : cases) {
    InMemory batch(lines_of({"start", c.line, "after"}));
    EXPECT_EQ(batch.file->go_to(c.label), c.found) << "[" << c.line << "] [" << c.label << "]";
    if (c.found) {
      EXPECT_EQ(batch.next(), "after") << c.line;
    }
  }
}

TEST(BatchFileInMemory, ALabelNoLineReadSoFarCarriesIsLookedForOnwardWithoutRewinding) {
  InMemory batch(lines_of({":A", "a", ":B", "b", ":C", "c"}));
  EXPECT_EQ(batch.next(), ":A");
  ASSERT_TRUE(batch.file->go_to("C"));
  EXPECT_EQ(batch.source->rewinds, 0);
  EXPECT_EQ(batch.next(), "c");
  ASSERT_TRUE(batch.file->go_to("a"));  // seen: rewinds
  EXPECT_EQ(batch.source->rewinds, 1);
  EXPECT_EQ(batch.next(), "a");
  ASSERT_TRUE(batch.file->go_to("B"));  // seen as the search went by
  EXPECT_EQ(batch.source->rewinds, 2);
  EXPECT_EQ(batch.next(), "b");
}

TEST(BatchFileInMemory, AJumpToTheEndOfALongFileReadsItOnce) {
  std::string text;
  for (int i = 0; i < 20000; ++i) text += ":L" + std::to_string(i) + "\r\nECHO " + std::to_string(i) + "\r\n";
  text += ":END\r\n";
  InMemory batch(text);
  ASSERT_TRUE(batch.file->go_to("END"));
  EXPECT_EQ(batch.source->rewinds, 0);
  EXPECT_EQ(batch.source->bytes_read, text.size());
  EXPECT_EQ(batch.next(), "<end>");
}

TEST(BatchFileInMemory, AMissingLabelReadsOnToTheEndAndLeavesEveryLabelSeen) {
  InMemory batch(lines_of({"x", ":Here", "y"}));
  EXPECT_FALSE(batch.file->go_to("NOWHERE"));
  EXPECT_EQ(batch.source->rewinds, 0);
  EXPECT_EQ(batch.next(), "<end>");
  ASSERT_TRUE(batch.file->go_to("HERE"));
  EXPECT_EQ(batch.source->rewinds, 1);
  EXPECT_EQ(batch.next(), "y");
}

// The same jumps on a file of drive C:, where GOTO goes through the label
// search and its index: each lands where the reading in memory lands.
class BatchFileOnADrive : public ::testing::Test, public test::dosfix::DosDrives {};

TEST_F(BatchFileOnADrive, LandsWhereTheReadingInMemoryLands) {
  const std::string big(40000, 'z');
  const std::vector<std::string> texts = {
      lines_of({"one", ":B", "two", ":A", "three"}),
      lines_of({":x", "first", ":X", "second"}),
      lines_of({big, ":A", big, ":B", "b"}),
      "x\r\n:END\x1a:LATE\r\n",
      // A label both in a stretch a jump passed over and after it.
      lines_of({"GOTO START", ":LOOP", "top", ":START", ":LOOP", "below", ":END"}),
  };
  const std::vector<std::string> jumps = {"A", "B", "x", "LATE", "END", "b", "A", "NONE", "START", "LOOP"};
  for (const std::string& text : texts) {
    put('C', "T.BAT", text);
    BatchFile on_drive(*dos, "C:\\T.BAT");
    InMemory in_memory(text);
    for (const std::string& label : jumps) {
      const bool found = in_memory.file->go_to(label);
      EXPECT_EQ(on_drive.go_to(label), found) << label;
      if (found) {
        EXPECT_EQ(on_drive.next_line(), in_memory.file->next_line()) << label;
      }
    }
  }
}

}  // namespace
}  // namespace pk::dos
