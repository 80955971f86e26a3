#include "dos/label_index.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <system_error>

#include "dos/error.h"
#include "dos/paths.h"
#include "text/ascii.h"

namespace pk::dos {

namespace {

// A label line longer than this is read back through the file instead.
constexpr std::size_t kLongestCheckedLine = 64 * 1024;

// Below zero, zero or above as a sorts before, with or after b, compared
// as DOS compares names.
int compare_names(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(text::ascii_upper(a[i]));
    const auto y = static_cast<unsigned char>(text::ascii_upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// What tells one file from another: size, modification and change times,
// device and inode.
std::string stamp_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category(), "a batch file");
  return "PATHKITE label index 1 " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + " " + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec) + " " + std::to_string(info.st_dev) + " " +
         std::to_string(info.st_ino) + "\n";
}

// One line of the index: "LABEL\tSTART\tNEXT" (the label may hold a tab
// itself: the last two separate the offsets).
struct Entry {
  std::string_view label;
  LabelLine line;
};

std::uint64_t number(std::string_view text) {
  std::uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

Entry entry_of(std::string_view line) {
  const auto second = line.rfind('\t');
  const auto first = second == std::string_view::npos || second == 0 ? std::string_view::npos : line.rfind('\t', second - 1);
  if (first == std::string_view::npos) return {line, {}};
  return {line.substr(0, first),
          {number(line.substr(first + 1, second - first - 1)), number(line.substr(second + 1))}};
}

// The index line that begins at a position of the text.
std::string_view line_at(std::string_view text, std::size_t start) {
  const auto feed = text.find('\n', start);
  return text.substr(start, (feed == std::string_view::npos ? text.size() : feed) - start);
}

bool before(const Entry& entry, std::string_view label, std::uint64_t start) {
  const int order = compare_names(entry.label, label);
  return order < 0 || (order == 0 && entry.line.start < start);
}

// The bytes of a label line read back, to see that it carries the label.
bool line_carries(int fd, const LabelLine& line, std::string_view label) {
  if (line.next <= line.start || line.next - line.start > kLongestCheckedLine) return false;
  std::string bytes(line.next - line.start, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(line.start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<std::size_t>(n);
  }
  if (bytes.back() == '\n') bytes.pop_back();
  return carries_label(bytes, label);
}

}  // namespace

bool is_plain_file(const Dos& dos, std::string_view dos_path) {
  struct stat info {};
  return dos.exists(dos_path) && ::stat(dos.host_path(dos_path).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string index_path_for(std::string_view batch_dos_path) {
  std::string path(batch_dos_path);
  const auto dot = path.rfind('.');
  const auto slash = path.find_last_of("\\:");
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.erase(dot);
  return path + ".IDX";
}

LabelIndex::~LabelIndex() {
  if (mapped_) ::munmap(const_cast<char*>(mapped_), mapped_size_);
}

std::unique_ptr<LabelIndex> LabelIndex::open(const Dos& dos, std::string_view batch_dos_path, int fd) {
  const std::string path = index_path_for(batch_dos_path);
  try {
    if (!is_plain_file(dos, path)) return nullptr;
    const auto file = dos.open_read(path);
    struct stat info {};
    if (::fstat(file->descriptor(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return nullptr;
    const auto size = static_cast<std::size_t>(info.st_size);
    void* at = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, file->descriptor(), 0);
    if (at == MAP_FAILED) return nullptr;
    std::unique_ptr<LabelIndex> index(new LabelIndex);
    index->mapped_ = static_cast<const char*>(at);
    index->mapped_size_ = size;
    index->text_ = std::string_view(index->mapped_, size);
    if (!index->text_.starts_with(stamp_of(fd))) return nullptr;
    return index;
  } catch (const DosError&) {
    return nullptr;
  }
}

std::unique_ptr<LabelIndex> LabelIndex::make(const Dos& dos, std::string_view batch_dos_path, int fd) {
  std::string owned;
  {
    std::vector<std::pair<std::string, LabelLine>> found;
    for_each_label(fd, [&](std::string_view label, const LabelLine& line) {
      if (label.find('\n') == std::string_view::npos) found.emplace_back(label, line);
    });
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) {
      const int order = compare_names(a.first, b.first);
      return order < 0 || (order == 0 && a.second.start < b.second.start);
    });
    owned = stamp_of(fd);
    for (const auto& [label, line] : found) {
      owned += label + "\t" + std::to_string(line.start) + "\t" + std::to_string(line.next) + "\n";
    }
  }
  std::unique_ptr<LabelIndex> index(new LabelIndex);
  index->owned_ = std::move(owned);
  index->text_ = index->owned_;
  try {
    const auto out = dos.open_replace(index_path_for(batch_dos_path));
    out->write(index->owned_);
    out->close();
  } catch (const DosError&) {
  }
  return index;
}

std::unique_ptr<LabelIndex> LabelIndex::current(const Dos& dos, std::string_view batch_dos_path, int fd) {
  if (auto index = open(dos, batch_dos_path, fd)) return index;
  return make(dos, batch_dos_path, fd);
}

std::size_t LabelIndex::lower_bound(std::string_view label, std::uint64_t start) const {
  std::size_t lo = std::min(text_.size(), text_.find('\n') + 1);
  std::size_t hi = text_.size();
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const auto feed = text_.rfind('\n', mid == 0 ? 0 : mid - 1);
    const std::size_t at = feed == std::string_view::npos || feed < lo ? lo : feed + 1;
    const std::string_view line = line_at(text_, at);
    if (before(entry_of(line), label, start)) {
      lo = at + line.size() + 1;
    } else {
      hi = at;
    }
  }
  return std::min(lo, text_.size());
}

std::optional<LabelLine> LabelIndex::find(std::string_view label, std::uint64_t from) const {
  for (const std::uint64_t start : {from, std::uint64_t{0}}) {
    const std::size_t at = lower_bound(label, start);
    if (at >= text_.size()) continue;
    const Entry entry = entry_of(line_at(text_, at));
    if (compare_names(entry.label, label) == 0 && (start == from || entry.line.start < from)) return entry.line;
  }
  return std::nullopt;
}

std::vector<std::string> LabelIndex::complete(std::string_view prefix, std::size_t limit) const {
  std::vector<std::string> found;
  std::string_view last;
  for (std::size_t at = lower_bound(prefix, 0); at < text_.size() && found.size() < limit;) {
    const std::string_view line = line_at(text_, at);
    at += line.size() + 1;
    const std::string_view label = entry_of(line).label;
    if (label.size() < prefix.size() || compare_names(label.substr(0, prefix.size()), prefix) != 0) break;
    if (!found.empty() && compare_names(label, last) == 0) continue;
    found.emplace_back(label);
    last = label;
  }
  return found;
}

void index_batch_file(const Dos& dos, std::string_view batch_dos_path) {
  try {
    LabelIndex::make(dos, batch_dos_path, dos.open_read(batch_dos_path)->descriptor());
  } catch (const DosError&) {
  } catch (const std::system_error&) {
  }
}

std::optional<LabelLine> goto_search(const LabelIndex* index, int fd, std::string_view label, std::uint64_t from) {
  if (index) {
    const auto found = index->find(label, from);
    if (!found || line_carries(fd, *found, label)) return found;
  }
  auto found = find_label(fd, label, from);
  if (!found && from > 0) found = find_label(fd, label, 0, from);
  return found;
}

}  // namespace pk::dos
