// The label search against the batch reader's own line-by-line reading, on
// a table of files and on generated ones whose lines cross the search's
// blocks; and GOTO through the interpreter, which uses it.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "interpreter/batch_file.h"
#include "dos/dos_fixture.h"
#include "gobat/label_index.h"
#include "gobat/label_search.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;

class LabelSearch : public ::testing::Test, public DosDrives {
 protected:
  // The line number of the first line that carries the label, read line by
  // line by the batch reader without the search.
  std::optional<std::size_t> read_line_by_line(std::string_view label) {
    BatchFile file(*dos, "C:\\T.BAT");
    std::size_t number = 0;
    while (const auto line = file.next_line()) {
      if (const auto carried = gobat::label_of(*line); carried && dos_names_equal(*carried, label)) return number;
      ++number;
    }
    return std::nullopt;
  }

  // The line number of the line that the search found, and a check that
  // the line after it starts where it says.
  std::optional<std::size_t> search(const std::string& text, std::string_view label) {
    const int fd = ::open(host('C', "T.BAT").c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    const auto found = gobat::find_label(fd, label);
    ::close(fd);
    if (!found) return std::nullopt;
    EXPECT_LT(found->start, found->next);
    EXPECT_TRUE(found->next == text.size() || text[found->next - 1] == '\n' || text[found->next] == '\x1a');
    return static_cast<std::size_t>(std::count(text.begin(), text.begin() + static_cast<long>(found->start), '\n'));
  }

  void expect_same(const std::string& text, std::string_view label) {
    put('C', "T.BAT", text);
    EXPECT_EQ(search(text, label), read_line_by_line(label)) << "label [" << label << "]";
  }
};

struct SearchCase {
  std::string text;
  std::string label;
};

TEST_F(LabelSearch, AgreesWithTheLineReaderOnATable) {
  const std::string big(300 * 1024, 'x');  // longer than one block of the search
  const std::vector<SearchCase> cases = {
      {":A\r\n:a\r\n", "a"},
      {"GOTO X\r\n:x\r\n:X\r\n", "X"},
      {"C:\r\nCD \\A:B\r\n:B\r\n", "B"},             // colons that start no label
      {"  \t:Memos  \r\n", "MEMOS"},                  // blanks around the label
      {":Memos\r\r\n:Memos\r\n", "Memos"},            // one carriage return dropped, not two
      {":END", "end"},                                // at the very end, no line end
      {"x\r\n:END\x1a:LATE\r\n", "END"},              // a Ctrl-Z cuts the line
      {"x\r\n\x1a:LATE\r\n", "LATE"},                 // nothing after a Ctrl-Z counts
      {":My Docs\r\n", "My Docs"},
      {":My Docs\r\n", "My"},
      {": \r\n:\r\n", ""},
      {"x:A\r\n::A\r\n:A\r\n", "A"},
      {"\x81:\r\n:M\x81LLER\r\n", "m\x81ller"},       // CP437 bytes compare as they are
      {big + "\r\n:A\r\n", "A"},
      {big + ":A\r\n", "A"},
      {":A" + big + "\r\n:A\r\n", "A"},
      {":A" + std::string(300 * 1024, ' ') + "\r\n", "A"},  // a long label line, blanks at its end
      {std::string(256 * 1024 - 2, 'y') + "\r\n:EDGE\r\n", "EDGE"},  // the label at a block's start
      {std::string(256 * 1024 - 3, 'y') + "\r\n:EDGE\r\n", "EDGE"},
      {std::string(256 * 1024 - 1, 'y') + "\r\n:EDGE\r\n", "EDGE"},
  };
  for (const auto& c : cases) expect_same(c.text, c.label);
}

TEST_F(LabelSearch, AgreesWithTheLineReaderOnGeneratedFiles) {
  const std::vector<std::string> shapes = {":a", ":A", " :a ", "\t:b\r", ":b\r\r", "x:a", "C:", "CD \\a",
                                           ":", "::a", ":c", ":a b", "GOTO END", ": a", ":\t B", ":ab", ":A\t"};
  std::mt19937 random(14);
  for (int file = 0; file < 60; ++file) {
    std::string text;
    const int lines = 1 + static_cast<int>(random() % 400);
    for (int i = 0; i < lines; ++i) {
      const auto pick = random() % (shapes.size() + 2);
      if (pick == shapes.size()) {
        text += std::string(20000 + random() % 90000, 'f');  // lines that cross blocks
      } else if (pick == shapes.size() + 1) {
        if (random() % 20 == 0) text += '\x1a';
      } else {
        text += shapes[pick];
      }
      text += random() % 3 == 0 ? "\n" : "\r\n";
    }
    if (random() % 2) text.pop_back();
    for (const std::string label : {"a", "B", "c", "a b", "", "zzz"}) expect_same(text, label);
  }
}

// The label lines of a file given a few whole lines at a time, as GO.BAT's
// writer gives its blocks, are those that the reading of the whole file finds.
TEST_F(LabelSearch, LinesGivenInPiecesCarryTheLabelsOfTheWholeFile) {
  const std::vector<std::string> shapes = {":a", " :A ", "\t:b\r", ":b\r\r", "x:a", "C:", "CD \\a:b", ":", "::a",
                                           ": a", ":\t B", "GOTO END", ":\\", ":\"x,y\"\r"};
  std::mt19937 random(21);
  using Found = std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>;
  for (int file = 0; file < 40; ++file) {
    std::vector<std::string> pieces(1);
    for (int i = 1 + static_cast<int>(random() % 300); i > 0; --i) {
      pieces.back() += shapes[random() % shapes.size()] + (random() % 3 == 0 ? "\n" : "\r\n");
      if (random() % 4 == 0) pieces.emplace_back();
    }
    std::string text;
    Found in_pieces;
    for (const std::string& piece : pieces) {
      gobat::for_each_label_in(piece, text.size(),
                               [&](std::string_view label, const gobat::LabelLine& line, std::string_view rest) {
                                 in_pieces.emplace_back(label, line.start, line.next);
                                 // The piece's text from the label line on.
                                 EXPECT_EQ(rest.data() + rest.size(), piece.data() + piece.size());
                                 EXPECT_EQ(static_cast<std::size_t>(rest.data() - piece.data()), line.start - text.size());
                               });
      text += piece;
    }
    put('C', "T.BAT", text);
    const int fd = ::open(host('C', "T.BAT").c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    Found whole;
    gobat::for_each_label(fd, [&](std::string_view label, const gobat::LabelLine& line) {
      whole.emplace_back(label, line.start, line.next);
    });
    ::close(fd);
    EXPECT_FALSE(whole.empty());
    EXPECT_EQ(in_pieces, whole);
  }
}

TEST_F(LabelSearch, SearchesOnlyTheRangeItIsGiven) {
  const std::string text = ":A\r\nx\r\n:A\r\n";
  put('C', "T.BAT", text);
  const int fd = ::open(host('C', "T.BAT").c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(gobat::find_label(fd, "A", 4)->start, 7u);
  EXPECT_FALSE(gobat::find_label(fd, "A", 4, 7));
  EXPECT_EQ(gobat::find_label(fd, "A", 0, 4)->next, 4u);
  std::vector<std::string> labels;
  gobat::for_each_label(fd, [&](std::string_view label, const gobat::LabelLine&) { labels.emplace_back(label); });
  EXPECT_EQ(labels, (std::vector<std::string>{"A", "A"}));
  ::close(fd);
}

TEST_F(LabelSearch, APipeCannotBeSearchedAtAnOffset) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[1]);
  EXPECT_THROW(gobat::find_label(fds[0], "A"), std::system_error);
  ::close(fds[0]);
}

class GotoSearch : public LabelSearch {};

TEST_F(GotoSearch, FindsALabelFarAheadAndOneBehind) {
  const std::string filler = "REM " + std::string(400 * 1024, 'r') + "\r\n";
  put('C', "FAR.BAT",
      "@ECHO OFF\r\nGOTO far\r\n:BACK\r\nECHO back\r\nGOTO END\r\n" + filler + ":FAR\r\nECHO far\r\nGOTO back\r\n:END\r\n");
  EXPECT_EQ(run("FAR"), "far\r\nback\r\n");
}

TEST_F(GotoSearch, AFifoInPlaceOfTheIndexIsPassedOver) {
  put('C', "PIPE.BAT", "@ECHO OFF\r\nGOTO B\r\nECHO skipped\r\n:B\r\nECHO at b\r\n");
  ASSERT_EQ(::mkfifo(host('C', "PIPE.IDX").c_str(), 0600), 0);
  EXPECT_EQ(run("PIPE"), "at b\r\n");
}

class GotoOrder : public GotoSearch, public ::testing::WithParamInterface<bool> {
 protected:
  // With the parameter set, each batch file gets its label index.
  void batch(const std::string& name, const std::string& text) {
    put('C', name, text);
    if (!GetParam()) return;
    const auto file = dos->open_read("C:\\" + name);
    gobat::LabelIndex::make(*dos, "C:\\" + name, file->descriptor());
  }
};

TEST_P(GotoOrder, TheFirstLabelFromTheTopWinsHoweverTheReaderGotThere) {
  // LOOP stands behind the GOTO (jumped over, never read) and after it:
  // the first one in the file wins, as when every line was read.
  batch("TWICE.BAT",
        "@ECHO OFF\r\nGOTO START\r\n:LOOP\r\nECHO top\r\nGOTO END\r\n:START\r\nGOTO LOOP\r\n:LOOP\r\nECHO "
        "below\r\nGOTO ONLYTOP\r\n:END\r\n");
  EXPECT_EQ(run("TWICE"), "top\r\n");
  batch("BEHIND.BAT", "@ECHO OFF\r\nGOTO START\r\n:LOOP\r\nECHO top\r\nGOTO END\r\n:START\r\nGOTO LOOP\r\n:END\r\n");
  EXPECT_EQ(run("BEHIND"), "top\r\n");
  // A label read on the way is looked for from the top.
  batch("READ.BAT", "@ECHO OFF\r\n:A\r\nIF EXIST C:\\ONCE GOTO END\r\nECHO once> C:\\ONCE\r\nECHO first\r\nGOTO a\r\n:A\r\nECHO second\r\n:END\r\n");
  EXPECT_EQ(run("READ"), "first\r\n");
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutIndex, GotoOrder, ::testing::Bool());

}  // namespace
}  // namespace pk::dos
