#include "dos/label_index.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <map>
#include <system_error>

#include "dos/error.h"
#include "dos/label_index_sort.h"
#include "dos/paths.h"
#include "text/ascii.h"

namespace pk::dos {

namespace {

// A label line longer than this is read back through the file instead.
constexpr std::size_t kLongestCheckedLine = 64 * 1024;

// What tells one file from another: size, modification and change times,
// device and inode. The format's number changes when what an index holds
// does.
std::string stamp_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category(), "a batch file");
  return "PATHKITE label index 2 " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + " " + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec) + " " + std::to_string(info.st_dev) + " " +
         std::to_string(info.st_ino) + "\n";
}

// The index line that begins at a position of the text.
std::string_view line_at(std::string_view text, std::size_t start) {
  const auto feed = text.find('\n', start);
  return text.substr(start, (feed == std::string_view::npos ? text.size() : feed) - start);
}

// The label that a label line carries, read back from the file; nothing
// when the bytes there are no label line.
std::optional<std::string> label_read_back(int fd, const LabelLine& line) {
  if (line.next <= line.start || line.next - line.start > kLongestCheckedLine) return std::nullopt;
  std::string bytes(line.next - line.start, '\0');
  std::size_t got = 0;
  while (got < bytes.size()) {
    const ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got, static_cast<off_t>(line.start + got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    got += static_cast<std::size_t>(n);
  }
  if (bytes.back() == '\n') bytes.pop_back();
  const auto label = label_of_line(bytes);
  if (!label) return std::nullopt;
  return std::string(*label);
}

bool line_carries(int fd, const LabelLine& line, std::string_view label) {
  const auto carried = label_read_back(fd, line);
  return carried && dos_names_equal(*carried, label);
}

bool begins_with_name(std::string_view label, std::string_view prefix) {
  return label.size() >= prefix.size() && compare_names(label.substr(0, prefix.size()), prefix) == 0;
}

// The host directory that holds a DOS path's file.
std::string host_directory_of(const Dos& dos, std::string_view dos_path) {
  const std::string host = dos.host_path(dos_path);
  return host.substr(0, host.rfind('/') + 1);
}

// Completion read from the file: the labels of the prefix, each under its
// upper-case form, the smallest `limit` of them kept.
std::vector<std::string> complete_from_file(int fd, std::string_view prefix, std::size_t limit) {
  std::map<std::string, std::string> found;
  if (limit == 0) return {};
  for_each_label(fd, [&](std::string_view label, const LabelLine&) {
    if (!is_indexed_label(label) || !begins_with_name(label, prefix)) return;
    std::string key = text::ascii_upper(label);
    if (found.size() == limit && key >= found.rbegin()->first) return;
    found.try_emplace(std::move(key), label);
    if (found.size() > limit) found.erase(std::prev(found.end()));
  });
  std::vector<std::string> labels;
  labels.reserve(found.size());
  for (auto& [key, label] : found) labels.push_back(std::move(label));
  return labels;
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
  const std::string path = index_path_for(batch_dos_path);
  try {
    if (dos.exists(path) && !is_plain_file(dos, path)) return nullptr;
    // The identity before the reading: a file changed meanwhile differs.
    const std::string stamp = stamp_of(fd);
    IndexSorter sorter(host_directory_of(dos, path));
    for_each_label(fd, [&](std::string_view label, const LabelLine& line) {
      if (is_indexed_label(label)) sorter.add(label, line);
    });
    const auto out = dos.open_replace(path);
    out->write(stamp);
    sorter.write_sorted([&](std::string_view line) { out->write(line); });
    out->close();
  } catch (const DosError&) {
    return nullptr;
  } catch (const std::system_error&) {
    return nullptr;
  }
  return open(dos, batch_dos_path, fd);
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
    if (comes_before(entry_of_index_line(line), {label, {start, 0}})) {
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
    const IndexEntry entry = entry_of_index_line(line_at(text_, at));
    if (compare_names(entry.label, label) == 0 && (start == from || entry.line.start < from)) return entry.line;
  }
  return std::nullopt;
}

std::vector<std::pair<std::string, LabelLine>> LabelIndex::complete(std::string_view prefix, std::size_t limit) const {
  std::vector<std::pair<std::string, LabelLine>> found;
  for (std::size_t at = lower_bound(prefix, 0); at < text_.size() && found.size() < limit;) {
    const std::string_view line = line_at(text_, at);
    at += line.size() + 1;
    const IndexEntry entry = entry_of_index_line(line);
    if (!begins_with_name(entry.label, prefix)) break;
    if (!found.empty() && compare_names(entry.label, found.back().first) == 0) continue;
    found.emplace_back(entry.label, entry.line);
  }
  return found;
}

void index_batch_file(const Dos& dos, std::string_view batch_dos_path) {
  try {
    LabelIndex::make(dos, batch_dos_path, dos.open_read(batch_dos_path)->descriptor());
  } catch (const DosError&) {
  }
}

std::optional<LabelLine> goto_search(const LabelIndex* index, int fd, std::string_view label, std::uint64_t from) {
  if (index && is_indexed_label(label)) {
    const auto found = index->find(label, from);
    if (!found || line_carries(fd, *found, label)) return found;
  }
  auto found = find_label(fd, label, from);
  if (!found && from > 0) found = find_label(fd, label, 0, from);
  return found;
}

std::vector<std::string> complete_label(const LabelIndex* index, int fd, std::string_view prefix, std::size_t limit) {
  if (index) {
    std::vector<std::string> labels;
    for (auto& [label, line] : index->complete(prefix, limit)) {
      if (label_read_back(fd, line) != label) return complete_from_file(fd, prefix, limit);
      labels.push_back(std::move(label));
    }
    return labels;
  }
  return complete_from_file(fd, prefix, limit);
}

}  // namespace pk::dos
