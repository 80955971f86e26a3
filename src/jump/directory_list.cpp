#include "jump/directory_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <system_error>

#include "gobat/label_search.h"
#include "jump/go_name.h"
#include "process/signals.h"
#include "text/cp437.h"

namespace pk::jump {

namespace {

constexpr std::size_t kChunk = 1024 * 1024;
// A longer line is no line of a block: it is passed over.
constexpr std::size_t kLongestLine = 64 * 1024;
constexpr std::size_t kLongestTail = 0xffff;
constexpr char kEndOfFile = '\x1a';
// The fewest bytes a block takes: ":A", "C:", "CD \A", "GOTO END", each with CR LF
// but the last.
constexpr std::size_t kSmallestBlock = 20;

enum Mark : std::uint8_t { kEqual, kStarts, kHolds, kPathHolds, kNoMark };
// Set beside the mark when the block's path, its own names included, holds
// the text.
constexpr std::uint8_t kPathBit = 0x80;

// Calls line() for every line of the file (without CR LF) up to its first
// Ctrl-Z, reading it a chunk at a time; an ending signal cuts a long file
// short (Interrupted).
void each_line(int fd, const std::function<void(std::string_view)>& line) {
  std::string buffer(kChunk, '\0');
  std::string carried;
  bool passing_over = false;
  for (std::uint64_t offset = 0;;) {
    process::throw_if_terminated();
    const ssize_t n = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "reading GO.BAT");
    std::string_view chunk(buffer.data(), static_cast<std::size_t>(n));
    offset += chunk.size();
    const auto z = chunk.find(kEndOfFile);
    const bool last = n == 0 || z != std::string_view::npos;
    chunk = chunk.substr(0, z);
    for (auto feed = chunk.find('\n'); feed != std::string_view::npos; feed = chunk.find('\n')) {
      std::string_view text = chunk.substr(0, feed);
      if (!carried.empty()) text = carried.append(text);
      if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (!passing_over) line(text);
      carried.clear();
      passing_over = false;
      chunk.remove_prefix(feed + 1);
    }
    if (!passing_over) carried.append(chunk);
    if (carried.size() > kLongestLine) {
      carried.clear();
      passing_over = true;
    }
    if (last) break;
  }
  if (!carried.empty() && !passing_over) line(carried);
}

// Whether the needle (not empty) starts in the text at `from` or after.
// The part searched is a few names long, where a plain loop costs less
// than a library call.
bool holds_from(std::string_view text, std::size_t from, std::string_view needle) {
  const std::size_t n = needle.size();
  // The last character first: a backslash, which most needles begin with,
  // is in every path.
  for (std::size_t i = from; i + n <= text.size(); ++i) {
    if (text[i + n - 1] != needle[n - 1] || text[i] != needle[0]) continue;
    std::size_t k = 1;
    while (k < n && text[i + k] == needle[k]) ++k;
    if (k == n) return true;
  }
  return false;
}

bool holds_directory(std::string_view outer, std::string_view inner) {
  if (outer == "\\") return inner.size() > 1 && inner.front() == '\\';
  return inner.size() > outer.size() + 1 && inner.starts_with(outer) && inner[outer.size()] == '\\';
}

}  // namespace

// The lines of GO.BAT become blocks: a label line, a drive line and a CD
// line. The chain of blocks whose directories hold the last one's gives
// each block its parent.
class DirectoryList::Builder {
 public:
  Builder(DirectoryList& list, const SkipList& skip) : list_(list), skip_(skip) {}

  void line(std::string_view text) {
    if (const auto label = gobat::label_of_line(text)) {
      label_.assign(*label);
      lines_after_ = 0;
      return;
    }
    if (lines_after_ == 0) {
      drive_line_.assign(text);
      lines_after_ = 1;
    } else if (lines_after_ == 1) {
      if (const auto block = block_of_lines(drive_line_, text)) add(*block);
      lines_after_ = 2;
    }
  }

 private:
  void add(const Block& block) {
    const std::string_view dir = block.directory;
    while (!chain_.empty() && (block.drive != chain_drive_ ||
                               !holds_directory(std::string_view(chain_path_).substr(0, chain_.back().second), dir))) {
      chain_.pop_back();
    }
    std::string_view tail = dir;
    std::uint32_t parent = kNone;
    if (!chain_.empty()) {
      parent = chain_.back().first;
      tail.remove_prefix(chain_.back().second == 1 ? 1 : chain_.back().second + 1);
    }
    if (tail.size() > kLongestTail) return;
    const auto index = static_cast<std::uint32_t>(list_.drives_.size());
    list_.labels_.append(label_).push_back('\n');
    for (const char c : label_)
      list_.folded_.push_back(static_cast<char>(text::cp437_upper(static_cast<unsigned char>(c))));
    list_.folded_.push_back('\n');
    list_.starts_.push_back(static_cast<std::uint32_t>(list_.labels_.size()));
    list_.parents_.push_back(parent);
    list_.tails_at_.push_back(tail == label_ ? kNone : static_cast<std::uint32_t>(list_.tails_.size()));
    if (tail != label_) {
      list_.tails_.push_back(static_cast<char>(tail.size() >> 8));
      list_.tails_.push_back(static_cast<char>(tail.size() & 0xff));
      list_.tails_.append(tail);
    }
    list_.drives_.push_back(block.drive);
    list_.skipped_.push_back(lies_below_skipped(parent, tail, block) ? 1 : 0);
    chain_path_.assign(dir);
    chain_drive_ = block.drive;
    chain_.emplace_back(index, dir.size());
  }

  // Below a skipped directory: the parent is, or the parent's own name or a
  // name of the tail but its last is skipped (a block without a parent:
  // any name of its path but the last).
  bool lies_below_skipped(std::uint32_t parent, std::string_view tail, const Block& block) const {
    if (parent == kNone) return skip_.lies_below_one(block.directory);
    if (list_.skipped_[parent] != 0) return true;
    const std::string_view above = std::string_view(chain_path_).substr(0, chain_.back().second);
    if (skip_.holds(above.substr(above.rfind('\\') + 1))) return true;
    return tail.find('\\') != std::string_view::npos &&
           skip_.lies_below_one("\\" + std::string(tail));
  }

  DirectoryList& list_;
  const SkipList& skip_;
  std::string label_;
  std::string drive_line_;
  int lines_after_ = 2;
  std::vector<std::pair<std::uint32_t, std::size_t>> chain_;
  std::string chain_path_;
  char chain_drive_ = 0;
};

DirectoryList DirectoryList::read(int fd, const SkipList& skip) {
  DirectoryList list;
  list.reserve_for(fd);
  list.starts_.push_back(0);
  Builder builder(list, skip);
  each_line(fd, [&](std::string_view line) { builder.line(line); });
  return list;
}

// Room for as many blocks as the file can hold, and for labels half its
// size, so nothing is copied as the list grows: memory not written to is
// never taken from the system, and what is held is what is used.
void DirectoryList::reserve_for(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_size <= 0) return;
  const auto size = static_cast<std::size_t>(info.st_size);
  const std::size_t blocks = size / kSmallestBlock + 1;
  labels_.reserve(size / 2);
  folded_.reserve(size / 2);
  for (auto* numbers : {&starts_, &parents_, &tails_at_}) numbers->reserve(blocks + 1);
  drives_.reserve(blocks);
  skipped_.reserve(blocks);
}

std::string_view DirectoryList::label(std::uint32_t block) const {
  return std::string_view(labels_).substr(starts_[block], starts_[block + 1] - starts_[block] - 1);
}

std::string_view DirectoryList::below_parent(std::uint32_t block) const {
  const std::uint32_t at = tails_at_[block];
  if (at == kNone) return label(block);
  const std::size_t size = static_cast<unsigned char>(tails_[at]) * 256u + static_cast<unsigned char>(tails_[at + 1]);
  return std::string_view(tails_).substr(at + 2, size);
}

std::string DirectoryList::path(std::uint32_t block) const {
  std::vector<std::string_view> names;
  for (std::uint32_t at = block; at != kNone; at = parents_[at]) names.push_back(below_parent(at));
  std::string out{drives_[block], ':'};
  for (auto name = names.rbegin(); name != names.rend(); ++name) {
    if (name != names.rbegin() && !out.ends_with('\\')) out.push_back('\\');
    out.append(*name);
  }
  return out;
}

Block DirectoryList::block(std::uint32_t block) const { return Block{drives_[block], path(block).substr(2)}; }

void DirectoryList::mark_labels(std::string_view needle, std::vector<std::uint8_t>& marks) const {
  const char* const base = folded_.data();
  std::size_t at = 0;
  std::uint32_t block = 0;
  while (at < folded_.size()) {
    const void* hit = ::memmem(base + at, folded_.size() - at, needle.data(), needle.size());
    if (!hit) break;
    const auto offset = static_cast<std::size_t>(static_cast<const char*>(hit) - base);
    while (starts_[block + 1] <= offset) ++block;
    const std::size_t length = starts_[block + 1] - starts_[block] - 1;
    if (offset > starts_[block]) {
      marks[block] = kHolds;
    } else {
      marks[block] = length == needle.size() ? kEqual : kStarts;
    }
    at = starts_[block + 1];
  }
}

void DirectoryList::mark_paths(std::string_view needle, std::vector<std::uint8_t>& marks) const {
  for (std::uint32_t block = 0; block < size(); ++block) {
    std::uint8_t& mark = marks[block];
    const std::uint32_t parent = parents_[block];
    bool holds = parent != kNone && (marks[parent] & kPathBit) != 0;
    if (tails_at_[block] == kNone) {
      holds = holds || mark != kNoMark;
    } else {
      holds = holds || go_folded(below_parent(block)).find(needle) != std::string::npos;
    }
    if (!holds) continue;
    if (mark == kNoMark) mark = kPathHolds;
    mark |= kPathBit;
  }
}

// Each block's path is its parent's and the names below it, and a parent
// comes before its blocks: the chain of blocks above the one at hand keeps
// their folded paths in one text, and only the part that a block adds
// (with the needle's length less one before it) is searched. The paths
// below one that holds the needle hold it: they are not put together.
void DirectoryList::mark_full_paths(std::string_view needle, std::vector<std::uint8_t>& marks) const {
  struct Above {
    std::uint32_t block;
    std::size_t length;  // of its path in `path`
    bool holds;
  };
  std::vector<Above> chain;
  std::string path;
  for (std::uint32_t block = 0; block < size(); ++block) {
    const std::uint32_t parent = parents_[block];
    // The parent is on the chain: the list was read with a chain of the
    // same blocks.
    while (!chain.empty() && chain.back().block != parent) chain.pop_back();
    if (!chain.empty() && chain.back().holds) {
      // Below a path that holds it: so does this one, whatever it adds.
      chain.push_back({block, chain.back().length, true});
      if (marks[block] == kNoMark) marks[block] = kPathHolds;
      continue;
    }
    std::size_t from = 0;
    if (chain.empty()) {
      path.assign({static_cast<char>(gobat::go_fold(static_cast<unsigned char>(drives_[block]))), ':'});
    } else {
      path.resize(chain.back().length);
      if (!path.ends_with('\\')) path.push_back('\\');
      from = chain.back().length - std::min(chain.back().length, needle.size() - 1);
    }
    if (tails_at_[block] == kNone) {
      // Just the label, which the list keeps folded too.
      path.append(folded_, starts_[block], starts_[block + 1] - starts_[block] - 1);
    } else {
      for (const char c : below_parent(block))
        path.push_back(static_cast<char>(gobat::go_fold(static_cast<unsigned char>(c))));
    }
    const bool holds = holds_from(path, from, needle);
    chain.push_back({block, path.size(), holds});
    if (holds && marks[block] == kNoMark) marks[block] = kPathHolds;
  }
}

// The marked blocks, counted into their places first: the eight runs of
// the order (four kinds of match, skipped or not) need no memory of their
// own.
void DirectoryList::gather(const std::vector<std::uint8_t>& marks, std::vector<std::uint32_t>& out) const {
  std::array<std::size_t, 9> at{};
  const auto run_of = [&](std::uint32_t block) { return skipped_[block] * 4u + (marks[block] & ~kPathBit); };
  for (std::uint32_t block = 0; block < size(); ++block) {
    if ((marks[block] & ~kPathBit) != kNoMark) ++at[run_of(block) + 1];
  }
  for (std::size_t run = 1; run < at.size(); ++run) at[run] += at[run - 1];
  out.resize(at.back());
  for (std::uint32_t block = 0; block < size(); ++block) {
    if ((marks[block] & ~kPathBit) != kNoMark) out[at[run_of(block)]++] = block;
  }
}

void DirectoryList::filter(std::string_view text, std::vector<std::uint32_t>& out) const {
  std::string needle;
  for (const char c : go_folded(text)) {
    if (static_cast<unsigned char>(c) >= 32) needle.push_back(c == '/' ? '\\' : c);
  }
  marks_.assign(size(), needle.empty() ? kEqual : kNoMark);
  if (needle.find('\\') != std::string::npos) {
    // A label seldom holds a backslash (a root's does): one that does
    // comes first, as for any other text.
    mark_labels(needle, marks_);
    mark_full_paths(needle, marks_);
  } else if (!needle.empty()) {
    mark_labels(needle, marks_);
    mark_paths(needle, marks_);
  }
  gather(marks_, out);
}

std::size_t DirectoryList::bytes_held() const {
  std::size_t bytes =
      labels_.size() + folded_.size() + tails_.size() + drives_.size() + skipped_.size() + marks_.size();
  bytes += (starts_.size() + parents_.size() + tails_at_.size()) * sizeof(std::uint32_t);
  return bytes;
}

}  // namespace pk::jump
