// The label index read while its file changes under the reader: cut short,
// emptied or rewritten in place between the opening and the search; and an
// index caught half written when it is opened. Every search gives the
// answer that the batch file itself gives, and no signal ends the reader.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "dos/dos_fixture.h"
#include "gobat/label_index.h"
#include "gobat/label_search.h"
#include "support/go_bat_text.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;

// Enough blocks that the index spans many pages of memory.
constexpr int kBlocks = 3000;

std::string label(int i) { return "DIR" + std::to_string(10000 + i); }

std::string go_bat_text() {
  std::string blocks;
  for (int i = 0; i < kBlocks; ++i) blocks += test::go_bat_block(label(i), 'C', "\\" + label(i));
  return test::go_bat_text(blocks);
}

// Writes bytes over the file where it stands: the same inode, as a shell's
// `cat new > GO.IDX` does, first emptying it.
void rewrite_in_place(const std::filesystem::path& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_TRUNC);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  ::close(fd);
}

void cut_to(const std::filesystem::path& file, off_t size) { ASSERT_EQ(::truncate(file.c_str(), size), 0); }

struct ChangeCase {
  const char* what;
  // Changes the index file, given its bytes as made.
  std::function<void(const std::filesystem::path&, const std::string&)> change;
};

const ChangeCase kChanges[] = {
    {"emptied", [](const auto& file, const std::string&) { cut_to(file, 0); }},
    {"cut to its stamp line",
     [](const auto& file, const std::string& made) { cut_to(file, static_cast<off_t>(made.find('\n') + 1)); }},
    {"cut in the middle of a line",
     [](const auto& file, const std::string& made) { cut_to(file, static_cast<off_t>(made.size() / 2 + 3)); }},
    {"cut before its last line feed",
     [](const auto& file, const std::string& made) { cut_to(file, static_cast<off_t>(made.size() - 1)); }},
    {"cut to its first page", [](const auto& file, const std::string&) { cut_to(file, 4096); }},
    {"rewritten in place, whole", [](const auto& file, const std::string& made) { rewrite_in_place(file, made); }},
    {"rewritten in place, half of it",
     [](const auto& file, const std::string& made) { rewrite_in_place(file, made.substr(0, made.size() / 2)); }},
};

class IndexChangedUnderTheReader : public ::testing::Test, public DosDrives {};

TEST_F(IndexChangedUnderTheReader, SearchesAnswerAsTheBatchFileItself) {
  put('C', "GO.BAT", go_bat_text());
  const std::filesystem::path index_file = host('C', "GO.IDX");
  const std::vector<std::string> labels = {label(0), label(kBlocks / 2), label(kBlocks - 1), "END", "NOSUCH"};
  for (const ChangeCase& c : kChanges) {
    std::filesystem::remove(index_file);
    const auto go_bat = dos->open_read("C:\\GO.BAT");
    const int fd = go_bat->descriptor();
    ASSERT_TRUE(gobat::LabelIndex::make(*dos, "C:\\GO.BAT", fd)) << c.what;
    const std::string made = read('C', "GO.IDX");
    const auto index = gobat::LabelIndex::open(*dos, "C:\\GO.BAT", fd);
    ASSERT_TRUE(index) << c.what;

    c.change(index_file, made);

    for (const std::string& name : labels) {
      const auto from_file = gobat::find_label(fd, name);
      const auto found = gobat::goto_search(index.get(), fd, name, 0);
      ASSERT_EQ(found.has_value(), from_file.has_value()) << c.what << ": " << name;
      if (found) {
        EXPECT_EQ(found->start, from_file->start) << c.what << ": " << name;
      }
    }
    for (const std::string prefix : {"", "DIR1", "DIR12", "DIR129", "X"}) {
      EXPECT_EQ(gobat::complete_label(index.get(), fd, prefix, 1000), gobat::complete_label(nullptr, fd, prefix, 1000))
          << c.what << ": prefix [" << prefix << "]";
    }
  }
}

// An index whose lines are not all there (or more than it says) is not
// opened: a label beyond the cut is found in the batch file.
TEST_F(IndexChangedUnderTheReader, AnIndexCaughtHalfWrittenIsNotOpened) {
  put('C', "GO.BAT", go_bat_text());
  const auto go_bat = dos->open_read("C:\\GO.BAT");
  const int fd = go_bat->descriptor();
  ASSERT_TRUE(gobat::LabelIndex::make(*dos, "C:\\GO.BAT", fd));
  const std::string made = read('C', "GO.IDX");
  const std::size_t first_line = made.find('\n') + 1;
  const std::size_t half = made.find('\n', made.size() / 2) + 1;
  // The two lengths that end the first line without their leading zeros.
  const auto unpadded = [&] {
    const std::size_t second = made.rfind(' ', first_line);
    const std::size_t first = made.rfind(' ', second - 1);
    const auto digits = [&](std::size_t from, std::size_t to) {
      const std::string number = made.substr(from, to - from);
      return number.substr(std::min(number.find_first_not_of('0'), number.size() - 1));
    };
    return made.substr(0, first + 1) + digits(first + 1, second) + " " + digits(second + 1, first_line - 1) + "\n" +
           made.substr(first_line);
  }();
  ASSERT_LT(unpadded.size(), made.size());
  struct Case {
    const char* what;
    std::string bytes;
    bool opened;
  };
  const Case cases[] = {
      {"whole", made, true},
      {"its lengths without leading zeros, as made by the build before", unpadded, true},
      {"cut at a line end halfway", made.substr(0, half), false},
      {"cut after its first line", made.substr(0, first_line), false},
      {"one line more than it says", made + "DIR99999\t1\t2\n", false},
      {"a first line without its length", made.substr(0, made.rfind(' ', first_line)) + "\n" + made.substr(first_line),
       false},
  };
  for (const Case& c : cases) {
    rewrite_in_place(host('C', "GO.IDX"), c.bytes);
    const auto index = gobat::LabelIndex::open(*dos, "C:\\GO.BAT", fd);
    EXPECT_EQ(index != nullptr, c.opened) << c.what;
    const auto found = gobat::goto_search(index.get(), fd, label(kBlocks - 1), 0);
    ASSERT_TRUE(found) << c.what;
    EXPECT_EQ(found->start, gobat::find_label(fd, label(kBlocks - 1))->start) << c.what;
  }
}

class GoBatIndex : public ::testing::Test, public DosDrives {};

// GOTO is handed GO.BAT's index alone: a batch file of another name is
// searched itself, whatever stands beside it.
TEST_F(GoBatIndex, OpensForGoBatAloneInAnyCase) {
  struct Case {
    const char* file;
    const char* named;  // as the interpreter names it
    bool opened;
  };
  for (const Case c : {Case{"GO.BAT", "C:\\GO.BAT", true}, Case{"GO.BAT", "c:\\go.bat", true},
                       Case{"OTHER.BAT", "C:\\OTHER.BAT", false}, Case{"GOBAT.BAT", "C:\\GOBAT.BAT", false}}) {
    put('C', c.file, go_bat_text());
    const auto batch = dos->open_read(c.named);
    ASSERT_TRUE(gobat::LabelIndex::make(*dos, c.named, batch->descriptor())) << c.named;
    EXPECT_EQ(gobat::open_go_bat_index(*dos, c.named, batch->descriptor()) != nullptr, c.opened) << c.named;
  }
}

}  // namespace
}  // namespace pk::dos
