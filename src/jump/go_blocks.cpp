#include "jump/go_blocks.h"

#include <algorithm>

#include "dos/paths.h"
#include "gobat/go_bat_format.h"
#include "gobat/label_search.h"
#include "interpreter/line_parsing.h"
#include "jump/go_name.h"
#include "text/ascii.h"

namespace pk::jump {

namespace {

// What is read of a block at first; a block with a longer CD line is read
// again whole, up to the longest line a block may have.
constexpr std::size_t kFirstRead = 512;
constexpr std::size_t kLongestBlock = 64 * 1024;

// The next line of the text from `at` on, without its CR LF; nothing when
// the text ends before its line feed and more of the file may follow.
std::optional<std::string_view> take_line(std::string_view text, std::size_t& at, bool whole) {
  if (at > text.size() || (at == text.size() && !whole)) return std::nullopt;
  const auto feed = text.find('\n', at);
  if (feed == std::string_view::npos && !whole) return std::nullopt;
  std::string_view line = text.substr(at, feed == std::string_view::npos ? std::string_view::npos : feed - at);
  at = feed == std::string_view::npos ? text.size() + 1 : feed + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

enum class ReadBack { Block, NoBlock, NotTheLabel, TooShort };

// The block whose label line starts the text, read as GO.BAT's lines.
ReadBack block_in(std::string_view text, bool whole, std::string_view label, std::optional<Block>& block) {
  if (const auto written = gobat::written_block(text, label)) {
    block = Block{written->drive, std::string(written->directory)};
    return ReadBack::Block;
  }
  std::size_t at = 0;
  const auto label_line = take_line(text, at, whole);
  if (!label_line) return ReadBack::TooShort;
  const auto carried = gobat::label_of_line(*label_line);
  if (!carried || !go_names_equal(*carried, label)) return ReadBack::NotTheLabel;
  const auto drive_line = take_line(text, at, whole);
  const auto cd_line = drive_line ? take_line(text, at, whole) : std::nullopt;
  if (!cd_line) return whole ? ReadBack::NoBlock : ReadBack::TooShort;
  block = block_of_lines(*drive_line, *cd_line);
  return block ? ReadBack::Block : ReadBack::NoBlock;
}

// The file read back at its label lines, in their order: one read takes in
// the lines that follow close after (a label that repeats within one
// project of a tree), so that ten thousand blocks cost a few hundred reads.
class BlockReader {
 public:
  BlockReader(int fd, const std::vector<gobat::LabelLine>& lines) : fd_(fd), lines_(lines) {}

  // The block at the k-th line.
  ReadBack block_at(std::size_t k, std::string_view label, std::optional<Block>& block) {
    const std::uint64_t start = lines_[k].start;
    if (start < window_start_ || start + kFirstRead > window_start_ + window_.size()) read_window(k);
    const std::string_view text = std::string_view(window_).substr(start - window_start_);
    const ReadBack read = block_in(text, window_ends_file_, label, block);
    if (read != ReadBack::TooShort) return read;
    std::string whole;
    gobat::read_batch_text(fd_, start, kLongestBlock, whole);
    const ReadBack again = block_in(whole, whole.size() < kLongestBlock, label, block);
    return again == ReadBack::TooShort ? ReadBack::NoBlock : again;
  }

 private:
  // Lines closer than this to the one before share its read, up to the
  // largest read.
  static constexpr std::uint64_t kNear = 4096;
  static constexpr std::uint64_t kLargestRead = 64 * 1024;

  void read_window(std::size_t k) {
    const std::uint64_t start = lines_[k].start;
    std::uint64_t end = start + kFirstRead;
    for (std::size_t j = k + 1; j < lines_.size(); ++j) {
      const std::uint64_t next = lines_[j].start;
      if (next < lines_[j - 1].start || next - lines_[j - 1].start > kNear || next + kFirstRead - start > kLargestRead)
        break;
      end = next + kFirstRead;
    }
    gobat::read_batch_text(fd_, start, static_cast<std::size_t>(end - start), window_);
    window_start_ = start;
    window_ends_file_ = window_.size() < end - start;
  }

  int fd_;
  const std::vector<gobat::LabelLine>& lines_;
  std::string window_;
  std::uint64_t window_start_ = 0;
  bool window_ends_file_ = false;
};

std::vector<gobat::LabelLine> lines_in_file(int fd, std::string_view label) {
  std::vector<gobat::LabelLine> lines;
  gobat::for_each_label(fd, [&](std::string_view carried, const gobat::LabelLine& line) {
    if (go_names_equal(carried, label)) lines.push_back(line);
  });
  return lines;
}

// The blocks at the lines; nothing when a line carries no such label (an
// index that no longer tells the truth).
std::optional<std::vector<Block>> blocks_at(int fd, const std::vector<gobat::LabelLine>& lines,
                                            std::string_view label) {
  std::vector<Block> blocks;
  blocks.reserve(lines.size());
  BlockReader reader(fd, lines);
  for (std::size_t k = 0; k < lines.size(); ++k) {
    std::optional<Block> block;
    const ReadBack read = reader.block_at(k, label, block);
    if (read == ReadBack::NotTheLabel) return std::nullopt;
    if (block) blocks.push_back(std::move(*block));
  }
  return blocks;
}

// The lines of every spelling of the label, in the file's order.
std::optional<std::vector<gobat::LabelLine>> indexed_lines(const gobat::LabelIndex* index, std::string_view label) {
  const auto spellings = case_spellings(label);
  if (!index || !spellings || !gobat::is_indexed_label(label)) return std::nullopt;
  std::vector<gobat::LabelLine> lines;
  try {
    for (const std::string& spelling : *spellings) {
      const std::vector<gobat::LabelLine> found = index->lines_of(spelling);
      lines.insert(lines.end(), found.begin(), found.end());
    }
  } catch (const gobat::IndexNotUsable&) {
    return std::nullopt;
  }
  // One spelling's lines come in the file's order already.
  const auto by_place = [](const auto& a, const auto& b) { return a.start < b.start; };
  if (!std::is_sorted(lines.begin(), lines.end(), by_place)) std::sort(lines.begin(), lines.end(), by_place);
  return lines;
}

// What follows CD (or CHDIR) on a CD line, trimmed; a null view for a line
// of another command. The form Create/Update writes ("CD \\X", "CD
// "\\A B"") is taken apart at once, any other as the interpreter does.
std::string_view cd_tail(std::string_view line) {
  for (const std::string_view name : {std::string_view("CD"), std::string_view("CHDIR")}) {
    if (line.size() > name.size() && dos::dos_names_equal(line.substr(0, name.size()), name) &&
        line[name.size()] == ' ')
      return text::trim(line.substr(name.size()));
  }
  const dos::CommandName cd = dos::split_command(line);
  if (!dos::dos_names_equal(cd.name, "CD") && !dos::dos_names_equal(cd.name, "CHDIR")) return {};
  const std::string_view tail = text::trim(cd.tail);
  return tail.data() == nullptr ? std::string_view(line.data() + line.size(), 0) : tail;
}

}  // namespace

std::optional<Block> block_of_lines(std::string_view drive_line, std::string_view cd_line) {
  const std::string_view drive = text::trim(drive_line);
  if (drive.size() != 2 || dos::drive_named(drive) == 0) return std::nullopt;
  const std::string_view tail = cd_tail(text::trim(cd_line));
  if (tail.data() == nullptr) return std::nullopt;
  std::string directory(tail);
  std::erase(directory, '"');
  if (directory.empty()) return std::nullopt;
  return Block{dos::drive_named(drive), directory};
}

std::vector<Block> blocks_of_label(const gobat::LabelIndex* index, int fd, std::string_view label) {
  if (const auto lines = indexed_lines(index, label)) {
    if (auto blocks = blocks_at(fd, *lines, label)) return std::move(*blocks);
  }
  return blocks_at(fd, lines_in_file(fd, label), label).value_or(std::vector<Block>{});
}

}  // namespace pk::jump
