#include "gobat/label_search.h"

#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>
#include <string>
#include <system_error>

#include "dos/paths.h"
#include "text/ascii.h"

namespace pk::gobat {

namespace {

constexpr char kEndOfFile = '\x1a';
// Large enough that a read costs little per byte, small enough to stay in
// the processor's cache while it is searched.
constexpr std::size_t kBlock = 256 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// A colon is the start of a label line when only blanks stand between it
// and the start of its line.
bool starts_label_line(const char* begin, const char* colon) {
  const char* p = colon;
  while (p > begin && is_blank(p[-1])) --p;
  return p == begin || p[-1] == '\n';
}

// Reads from the file in blocks, each starting at a line start; the part of
// the last line that a block cut off is read again with the next one. A
// line longer than the largest block is passed over: it is no label line
// that a command line can name.
class BlockReader {
 public:
  BlockReader(int fd, std::uint64_t from, std::uint64_t until) : fd_(fd), offset_(from), until_(until) {}

  // The next block of whole lines (the last may lack its line end at the
  // end of the file); empty at the end.
  std::string_view next() {
    offset_ += consumed_;
    consumed_ = 0;
    for (std::size_t size = kBlock; !ended_ && offset_ < until_;) {
      const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(size, until_ - offset_));
      std::string_view block = read_at(offset_, wanted);
      if (const void* z = std::memchr(block.data(), kEndOfFile, block.size())) {
        block = block.substr(0, static_cast<std::size_t>(static_cast<const char*>(z) - block.data()));
        ended_ = true;
      } else if (block.size() < wanted || offset_ + block.size() >= until_) {
        ended_ = true;
      }
      if (!ended_) {
        const auto last = block.rfind('\n');
        if (last == std::string_view::npos) {
          if (size < kLongestLine) {
            size *= 2;
          } else {
            pass_over_line();
            size = kBlock;
          }
          continue;
        }
        block = block.substr(0, last + 1);
      }
      consumed_ = block.size();
      return block;
    }
    return {};
  }

  std::uint64_t offset() const { return offset_; }
  // True once the block handed out last is the file's last.
  bool at_end() const { return ended_; }

 private:
  static constexpr std::size_t kLongestLine = 4 * 1024 * 1024;

  // Moves past the line that begins at the offset.
  void pass_over_line() {
    while (!ended_ && offset_ < until_) {
      const std::string_view block = read_at(offset_, kBlock);
      const auto feed = block.find_first_of(std::string_view("\n\x1a", 2));
      if (feed != std::string_view::npos && block[feed] == kEndOfFile) ended_ = true;
      if (feed != std::string_view::npos) {
        offset_ += feed + 1;
        return;
      }
      if (block.size() < kBlock) ended_ = true;
      offset_ += block.size();
    }
  }

  std::string_view read_at(std::uint64_t at, std::size_t size) {
    buffer_.resize(size);
    std::size_t got = 0;
    while (got < size) {
      const ssize_t n = ::pread(fd_, buffer_.data() + got, size - got, static_cast<off_t>(at + got));
      if (n == 0) break;
      if (n < 0) {
        if (errno == EINTR) continue;
        throw std::system_error(errno, std::generic_category(), "reading a batch file");
      }
      got += static_cast<std::size_t>(n);
    }
    return std::string_view(buffer_.data(), got);
  }

  int fd_;
  std::uint64_t offset_;
  std::uint64_t until_;
  std::size_t consumed_ = 0;
  bool ended_ = false;
  std::string buffer_;
};

// Calls visit(line, start, next) for every label line of a block of whole
// lines (line without its line feed; offsets within the block) that
// may_be(colon, end) lets through, until it returns true; true when one did.
template <typename MayBe, typename Visit>
bool each_label_line(std::string_view block, MayBe may_be, Visit visit) {
  const char* const begin = block.data();
  const char* const end = begin + block.size();
  const char* p = begin;
  while (p < end) {
    const auto* colon = static_cast<const char*>(std::memchr(p, ':', static_cast<std::size_t>(end - p)));
    if (!colon) return false;
    if (!starts_label_line(begin, colon) || !may_be(colon, end)) {
      p = colon + 1;
      continue;
    }
    const char* line_start = colon;
    while (line_start > begin && line_start[-1] != '\n') --line_start;
    const auto* feed = static_cast<const char*>(std::memchr(colon, '\n', static_cast<std::size_t>(end - colon)));
    const char* line_end = feed ? feed : end;
    p = feed ? feed + 1 : end;
    if (visit(std::string_view(line_start, static_cast<std::size_t>(line_end - line_start)),
              static_cast<std::size_t>(line_start - begin), static_cast<std::size_t>(p - begin))) {
      return true;
    }
  }
  return false;
}

// Calls visit(label, line, text) for every label line of whole lines that
// start at offset `at` of the file; text runs from the line's start on.
// A template, so that a pass over a large file calls no function a label
// but the visitor's own.
template <typename Visit>
void each_label(std::string_view lines, std::uint64_t at, const Visit& visit) {
  each_label_line(lines, [](const char*, const char*) { return true; },
                  [&](std::string_view line, std::size_t start, std::size_t next) {
    if (const auto label = label_of_line(line))
      visit(*label, LabelLine{at + start, at + next}, std::string_view(lines.data() + start, lines.size() - start));
    return false;
  });
}

// False when the text after a label line's colon cannot carry the label:
// after the blanks, its first bytes differ from the label's. Only a line
// that passes is taken apart in full.
bool may_carry(const char* colon, const char* end, std::string_view label) {
  if (label.empty()) return true;
  const char* p = colon + 1;
  while (p < end && is_blank(*p)) ++p;
  for (const char c : label) {
    if (p == end || text::ascii_upper(*p) != text::ascii_upper(c)) return false;
    ++p;
  }
  return true;
}

// True when the text holds `lines` line feeds.
bool holds_lines(std::string_view text, int lines) {
  std::size_t at = 0;
  for (int k = 0; k < lines; ++k) {
    at = text.find('\n', at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> label_of(std::string_view line) {
  line = text::trim(line);
  if (line.empty() || line.front() != ':') return std::nullopt;
  return text::trim(line.substr(1));
}

std::optional<std::string_view> label_of_line(std::string_view line) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return label_of(line);
}

bool carries_label(std::string_view line, std::string_view label) {
  const auto carried = label_of_line(line);
  return carried && dos::dos_names_equal(*carried, label);
}

std::optional<LabelLine> find_label(int fd, std::string_view label, std::uint64_t from, std::uint64_t until) {
  BlockReader reader(fd, from, until);
  std::optional<LabelLine> found;
  for (std::string_view block = reader.next(); !block.empty(); block = reader.next()) {
    const auto may_be = [&](const char* colon, const char* end) { return may_carry(colon, end, label); };
    const bool hit = each_label_line(block, may_be, [&](std::string_view line, std::size_t start, std::size_t next) {
      if (!carries_label(line, label)) return false;
      found = LabelLine{reader.offset() + start, reader.offset() + next};
      return true;
    });
    if (hit) return found;
  }
  return std::nullopt;
}

void for_each_label_in(
    std::string_view lines, std::uint64_t at,
    const std::function<void(std::string_view label, const LabelLine& line, std::string_view text)>& visit) {
  each_label(lines, at, visit);
}

void for_each_label(int fd, const std::function<void(std::string_view label, const LabelLine& line)>& visit) {
  BlockReader reader(fd, 0, UINT64_MAX);
  for (std::string_view block = reader.next(); !block.empty(); block = reader.next()) {
    each_label(block, reader.offset(),
               [&](std::string_view label, const LabelLine& line, std::string_view) { visit(label, line); });
  }
}

void for_each_label_text(
    int fd, const std::function<void(std::string_view label, const LabelLine& line, std::string_view text)>& visit) {
  BlockReader reader(fd, 0, UINT64_MAX);
  std::string further;
  for (std::string_view block = reader.next(); !block.empty(); block = reader.next()) {
    each_label_line(block, [](const char*, const char*) { return true; },
                    [&](std::string_view line, std::size_t start, std::size_t next) {
      const auto label = label_of_line(line);
      if (!label) return false;
      const LabelLine at{reader.offset() + start, reader.offset() + next};
      std::string_view text = block.substr(start, kLabelTextBytes);
      // The lines after a label line near the block's end lie in the next.
      if (!reader.at_end() && text.size() < kLabelTextBytes && !holds_lines(text, 3))
        text = read_batch_text(fd, at.start, kLabelTextBytes, further);
      visit(*label, at, text);
      return false;
    });
  }
}

std::string_view read_batch_text(int fd, std::uint64_t at, std::size_t size, std::string& into) {
  into.resize(size);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd, into.data() + got, size - got, static_cast<off_t>(at + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), "reading a batch file");
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  into.resize(got);
  if (const auto z = into.find(kEndOfFile); z != std::string::npos) into.resize(z);
  return into;
}

}  // namespace pk::gobat
