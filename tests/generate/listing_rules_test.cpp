#include "generate/listing_rules.h"

#include <gtest/gtest.h>

namespace pk::generate {
namespace {

using shell::Scanner;

// The block of an item, with its lines joined by "/" for readability; empty
// when the item is no directory item.
std::string block_of(Scanner variant, std::string_view item) {
  const auto path = directory_path(variant, item);
  if (!path) return {};
  std::string block;
  append_block(block, variant, *path);
  std::string joined;
  for (std::size_t pos = 0; pos < block.size();) {
    const auto end = block.find("\r\n", pos);
    EXPECT_NE(end, std::string::npos) << "a line without CR LF in: " << block;
    if (end == std::string::npos) break;
    if (!joined.empty()) joined += '/';
    joined += block.substr(pos, end - pos);
    pos = end + 2;
  }
  return joined;
}

struct Case {
  std::string_view item;
  std::string_view block;
};

TEST(ListingRules, LdItemsWithAColonAsSecondCharacterAreDirectories) {
  const Case cases[] = {
      {"C:\\ (root)", ":\\/C:/CD \\/GOTO END"},
      {"C:\\DOS", ":DOS/C:/CD \\DOS/GOTO END"},
      {"D:\\WP51\\MEMOS", ":MEMOS/D:/CD \\WP51\\MEMOS/GOTO END"},
      {"C:\\Work", ":Work/C:/CD \\Work/GOTO END"},
      {"C:\\WORK\\", ":/C:/CD \\WORK\\/GOTO END"},
      {"C:FOO", "C:FOO/C:/CD FOO/GOTO END"},
      {"C:\\MY DOCS", ":MY DOCS/C:/CD \"\\MY DOCS\"/GOTO END"},
      {"Z:\\(root)", ":\\/Z:/CD \\/GOTO END"},
      {"", ""},
      {"C", ""},
      {"2 directories", ""},
      {"3 files", ""},
      {"\\DOS", ""},
      {"Directory C:\\DOS", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(block_of(Scanner::LD, c.item), c.block) << c.item;
}

TEST(ListingRules, ChkdskItemsAfterTheWordDirectoryAreDirectories) {
  const Case cases[] = {
      {"Directory C:\\", ":\\/C:/CD \\/GOTO END"},
      {"Directory C:\\DOS", ":DOS/C:/CD \\DOS/GOTO END"},
      {"Directory C:\\WP51\\MEMOS", ":MEMOS/C:/CD \\WP51\\MEMOS/GOTO END"},
      {"Directory D:\\", ":\\/D:/CD \\/GOTO END"},
      {"Directory C:FOO", "C:FOO/C:/CD FOO/GOTO END"},
      {"C:\\COMMAND.COM", ""},
      {"C:\\DOS\\FORMAT.COM", ""},
      {"directory C:\\DOS", ""},
      {"DirectoryC:\\DOS", ""},
      {"Directory", ""},
      // One character of path text holds no drive to change to.
      {"Directory X", ""},
      {"C:\\ (root)", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(block_of(Scanner::CHKDSK, c.item), c.block) << c.item;
}

TEST(ListingRules, TheRootMarkDependsOnTheVariant) {
  // An LD item ending in a backslash is an ordinary directory; a CHKDSK
  // path ending in one is a root, and "(root)" means nothing to CHKDSK.
  EXPECT_EQ(block_of(Scanner::LD, "D:\\"), ":/D:/CD \\/GOTO END");
  EXPECT_EQ(block_of(Scanner::CHKDSK, "Directory D:\\OLD (root)"),
            ":OLD (root)/D:/CD \"\\OLD (root)\"/GOTO END");
}

TEST(ListingRules, TheProgressFieldShowsTheLastFortyCharacters) {
  const std::string forty = "C:\\" + std::string(37, 'A');
  EXPECT_EQ(progress_text(forty), forty);
  EXPECT_EQ(progress_text("C:\\WP51\\DOCS\\REPORTS\\1991\\QUARTER\\SUMMARY\\MARCH"),
            "\\DOCS\\REPORTS\\1991\\QUARTER\\SUMMARY\\MARCH");
  EXPECT_EQ(progress_text("C:\\DOS"), "C:\\DOS");
}

}  // namespace
}  // namespace pk::generate

namespace pk::generate {
namespace {

// The scanners' count lines, as the field reader hands them over (CHKDSK's
// thousands split at the commas), summed over the drives; the other lines
// of their reports, whose numbers are no count of names, add nothing.
TEST(PassedOverNames, SumsTheScannersCountLinesAndNothingElse) {
  struct CountCase {
    const char* what;
    std::vector<std::string_view> items;
    long count;
  };
  const CountCase cases[] = {
      {"none", {"Directories of drive C:", "12 directories"}, 0},
      {"LD, one", {"12 directories", "1 name passed over"}, 1},
      {"LD, many", {"12 directories", "5 names passed over"}, 5},
      {"CHKDSK, with thousands", {"21", "309", "440 bytes total disk space", "1", "234", "567 names passed over",
                                  "12", "000 bytes available on disk"}, 1234567},
      {"two drives", {"3 names passed over", "2", "000 names passed over"}, 2003},
      {"a number of another line first", {"440 bytes total disk space", "7 names passed over"}, 7},
      {"digits of an earlier line are not carried", {"21", "309", "x", "7 names passed over"}, 7},
      {"no count", {"names passed over", "x names passed over", "5 names passed over later", "-5 names passed over"}, 0},
      {"too many digits", {"1", "000", "000", "000", "000", "000", "000 names passed over"}, 0},
  };
  for (const CountCase& c : cases) {
    PassedOverNames count;
    for (const std::string_view item : c.items) count.item(item);
    EXPECT_EQ(count.count(), c.count) << c.what;
  }
}

}  // namespace
}  // namespace pk::generate
