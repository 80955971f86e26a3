// GO.IDX's block section against a plain reading of a generated GO.BAT:
// each label's blocks in go's order (skipped directories last), found
// again by their directories, a label with a block of another form
// declined; the same index made in small runs as in one; an index of the
// layout before the section never opened, and made anew when asked for;
// and the skip list's text, alike for lists that skip alike.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include "dos/dos_fixture.h"
#include "gobat/block_index.h"
#include "gobat/go_names.h"
#include "gobat/label_index.h"
#include "gobat/label_search.h"
#include "support/go_bat_text.h"

namespace pk::gobat {
namespace {

using test::dosfix::DosDrives;

// A block as generated, and where its label line begins.
struct Generated {
  std::string label;
  char drive;
  std::string directory;
  bool skipped;
  bool written;  // in Create/Update's form, its directory ending in its label
  std::uint64_t offset = 0;
};

// Enough blocks that GO.BAT spans many of the search's reads of 256 KiB.
std::vector<Generated> generated_blocks(std::size_t count) {
  const std::vector<std::string> labels = {"SRC", "src", "Lib", "M\x81ller", "M\x9aLLER", "docs", "BAD", "\\"};
  std::mt19937 random(7);
  std::vector<Generated> blocks;
  for (std::size_t i = 0; i < count; ++i) {
    Generated b;
    b.label = random() % 3 == 0 ? "U" + std::to_string(i) : labels[random() % labels.size()];
    b.drive = random() % 4 == 0 ? 'D' : 'C';
    b.skipped = random() % 3 == 0;
    b.written = !(b.label == "BAD" && random() % 50 == 0);
    if (b.label == "\\") {
      b.directory = "\\";
      b.skipped = false;
    } else {
      b.directory = "\\p" + std::to_string(random() % 40) + (b.skipped ? "\\node_modules\\x" : "\\y") + "\\" +
                    (b.written ? b.label : "OTHER");
    }
    blocks.push_back(std::move(b));
  }
  return blocks;
}

std::string go_bat_of(std::vector<Generated>& blocks) {
  std::string text = test::kGoBatHead;
  for (Generated& b : blocks) {
    b.offset = text.size();
    text += test::go_bat_block(b.label, b.drive, b.directory);
  }
  return text + test::kGoBatTrailer;
}

class BlockSection : public ::testing::Test, public DosDrives {
 protected:
  std::unique_ptr<dos::InputFile> go_bat() const { return dos->open_read("C:\\GO.BAT"); }
};

TEST_F(BlockSection, HoldsEachLabelsBlocksInGoOrderAndFindsThemByDirectory) {
  std::vector<Generated> blocks = generated_blocks(12000);
  put('C', "GO.BAT", go_bat_of(blocks));
  const auto file = go_bat();
  ASSERT_TRUE(LabelIndex::make(*dos, "C:\\GO.BAT", file->descriptor()));
  const auto index = LabelIndex::open(*dos, "C:\\GO.BAT", file->descriptor());
  ASSERT_TRUE(index);
  EXPECT_EQ(index->blocks_skip_text(), SkipList::standard().canonical_text());
  // The plain reading: each label's blocks, folded, in go's order.
  std::map<std::string, std::vector<const Generated*>> by_label;
  for (const Generated& b : blocks) by_label[go_folded(b.label)].push_back(&b);
  for (auto& [folded, group] : by_label) {
    std::stable_partition(group.begin(), group.end(), [](const Generated* b) { return !b->skipped; });
    const bool declines = std::any_of(group.begin(), group.end(), [](const Generated* b) { return !b->written; });
    const auto found = index->block_group(folded);
    ASSERT_TRUE(found) << folded;
    ASSERT_EQ(found->count, declines ? 0 : group.size()) << folded;
    for (std::size_t k = 0; k < found->count; ++k) {
      const RankedBlock ranked = index->ranked_block(*found, k);
      EXPECT_EQ(ranked.offset, group[k]->offset) << folded << " " << k;
      const std::uint64_t key = directory_key(group[k]->drive, group[k]->directory);
      EXPECT_EQ(ranked.key, key) << folded << " " << k;
      const auto places = index->places_with_key(*found, key);
      EXPECT_NE(std::find(places.begin(), places.end(), k), places.end()) << folded << " " << k;
    }
  }
  EXPECT_FALSE(index->block_group("NO SUCH LABEL"));
  // A directory in another case is the same key; another drive is not.
  EXPECT_EQ(directory_key('C', "\\P1\\Y\\M\x81LLER"), directory_key('c', "\\p1\\y\\m\x81ller"));
  EXPECT_NE(directory_key('C', "\\P1\\Y\\SRC"), directory_key('D', "\\P1\\Y\\SRC"));
}

// The index's bytes as IndexBuilder places them for the file, from threads
// of its own; every byte placed once.
std::string built(int fd, const std::string& scratch_dir, SortLimits labels, SortLimits blocks) {
  IndexBuilder builder(scratch_dir, SkipList::standard(), labels, blocks);
  for_each_label_text(fd, [&](std::string_view label, const LabelLine& line, std::string_view text) {
    builder.add(label, line, text);
  });
  std::string bytes;
  std::uint64_t placed = 0;
  std::mutex placing;
  const std::uint64_t size = builder.place("STAMP ", [&](std::uint64_t at, std::string_view part) {
    const std::lock_guard lock(placing);
    if (bytes.size() < at + part.size()) bytes.resize(at + part.size());
    bytes.replace(at, part.size(), part);
    placed += part.size();
  });
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(placed, bytes.size()) << "bytes placed twice or not at all";
  return bytes;
}

TEST_F(BlockSection, IsTheSameMadeInSmallRunsAsInOneAndInPartsAsWhole) {
  std::vector<Generated> blocks = generated_blocks(6000);
  put('C', "GO.BAT", go_bat_of(blocks));
  const auto file = go_bat();
  const std::string whole = built(file->descriptor(), c_root.str(), {}, {});
  EXPECT_GT(whole.size(), 6000u * (kRankedBytes + kKeyedBytes));
  const std::vector<std::pair<SortLimits, SortLimits>> made_otherwise = {
      {{4096, 2}, {4096, 3}},        // small runs, merged over several passes
      {{4096, 32, 3}, {4096, 32, 5}},  // in parts: groups counted on from the parts before
      {{8192, 2, 8}, {2048, 4, 8}},
  };
  for (const auto& [labels, blocks_limits] : made_otherwise) {
    EXPECT_TRUE(whole == built(file->descriptor(), c_root.str(), labels, blocks_limits))
        << "the index differs when made in runs of " << labels.run_bytes << " and " << blocks_limits.run_bytes
        << " bytes, in " << labels.parts << " and " << blocks_limits.parts << " parts";
  }
}

TEST_F(BlockSection, AnIndexOfTheLayoutBeforeIsNeverOpenedAndIsMadeAnew) {
  std::vector<Generated> blocks = generated_blocks(50);
  put('C', "GO.BAT", go_bat_of(blocks));
  const auto file = go_bat();
  ASSERT_TRUE(LabelIndex::make(*dos, "C:\\GO.BAT", file->descriptor()));
  // The layout before: the stamp with its number 3 and the length of the
  // label lines alone after it.
  std::string made = read('C', "GO.IDX");
  const std::string first = made.substr(0, made.find('\n'));
  const auto total_at = first.rfind(' ');
  std::string older = first.substr(0, total_at);
  older.replace(older.find(" index 4 "), 9, " index 3 ");
  const std::size_t labels = std::stoul(older.substr(older.rfind(' ') + 1));
  put('C', "GO.IDX", older + "\n" + made.substr(first.size() + 1, labels));
  EXPECT_FALSE(LabelIndex::open(*dos, "C:\\GO.BAT", file->descriptor()));
  const auto anew = LabelIndex::current(*dos, "C:\\GO.BAT", file->descriptor());
  ASSERT_TRUE(anew);
  EXPECT_TRUE(anew->blocks_skip_text());
  EXPECT_EQ(read('C', "GO.IDX"), made);
}

TEST(SkipListText, IsTheSameForListsThatSkipAlike) {
  const auto text = [](const char* names) { return SkipList::from(std::string(names)).canonical_text(); };
  EXPECT_EQ(text(".git:node_modules"), text("NODE_MODULES::.GIT:.git"));
  EXPECT_EQ(text("M\xc3\xbcller"), text("M\xc3\x9cLLER"));
  EXPECT_NE(text(".git:node_modules"), text(".git"));
  EXPECT_NE(text(""), SkipList::standard().canonical_text());
  EXPECT_EQ(text(""), "");
}

}  // namespace
}  // namespace pk::gobat
