#include "jump/label_index.h"

#include <sys/mman.h>
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <system_error>

#include "dos/cp437.h"
#include "dos/error.h"
#include "dos/label_search.h"
#include "jump/go_command.h"
#include "jump/home.h"

namespace pk::jump {

namespace {

// More than a shell can usefully show; a longer prefix narrows the list.
constexpr std::size_t kMostCandidates = 1000;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// -1, 0 or 1 as a sorts before, with or after b, compared as DOS compares names.
int compare_names(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < n; ++i) {
    const auto x = static_cast<unsigned char>(upper(a[i]));
    const auto y = static_cast<unsigned char>(upper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool begins_with(std::string_view name, std::string_view prefix) {
  return name.size() >= prefix.size() && compare_names(name.substr(0, prefix.size()), prefix) == 0;
}

bool is_end_label(std::string_view label) { return label == "--------" || compare_names(label, "END") == 0; }

// What tells one GO.BAT from another: size, modification and change times,
// device and inode.
std::string stamp_of(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw std::system_error(errno, std::generic_category(), "GO.BAT");
  return "PATHKITE.IDX 1 " + std::to_string(info.st_size) + " " + std::to_string(info.st_mtim.tv_sec) + "." +
         std::to_string(info.st_mtim.tv_nsec) + " " + std::to_string(info.st_ctim.tv_sec) + "." +
         std::to_string(info.st_ctim.tv_nsec) + " " + std::to_string(info.st_dev) + " " +
         std::to_string(info.st_ino);
}

// The index text: the stamp line (with its line feed), then the labels,
// one a line.
std::string make_index(int go_bat, const std::string& stamp) {
  std::vector<std::string> labels;
  dos::for_each_label(go_bat, [&](std::string_view label, std::uint64_t) {
    if (!is_end_label(label) && label.find('\n') == std::string_view::npos) labels.emplace_back(label);
  });
  // Stable: the first of the labels that compare equal is the one kept.
  std::stable_sort(labels.begin(), labels.end(),
                   [](const std::string& a, const std::string& b) { return compare_names(a, b) < 0; });
  labels.erase(std::unique(labels.begin(), labels.end(),
                           [](const std::string& a, const std::string& b) { return compare_names(a, b) == 0; }),
               labels.end());
  std::string text = stamp;
  for (const std::string& label : labels) text += label + "\n";
  return text;
}

// An index file's bytes, mapped rather than read: a lookup touches only the
// pages that its binary search visits.
class MappedText {
 public:
  explicit MappedText(dos::InputFile& file) {
    struct stat info {};
    if (::fstat(file.descriptor(), &info) != 0 || info.st_size <= 0) return;
    size_ = static_cast<std::size_t>(info.st_size);
    void* at = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, file.descriptor(), 0);
    if (at == MAP_FAILED) {
      size_ = 0;
      return;
    }
    data_ = static_cast<const char*>(at);
  }
  ~MappedText() {
    if (data_) ::munmap(const_cast<char*>(data_), size_);
  }
  MappedText(const MappedText&) = delete;
  MappedText& operator=(const MappedText&) = delete;

  std::string_view text() const { return {data_, data_ ? size_ : 0}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

// The labels of an index text (after its stamp line) that begin with the
// prefix, by binary search over its sorted lines.
std::vector<std::string> labels_with_prefix(std::string_view text, std::string_view prefix, std::size_t limit) {
  std::size_t lo = std::min(text.size(), text.find('\n') + 1);
  std::size_t hi = text.size();
  const auto line_at = [&](std::size_t start) {
    const auto feed = text.find('\n', start);
    return text.substr(start, (feed == std::string_view::npos ? text.size() : feed) - start);
  };
  while (lo < hi) {
    const std::size_t mid = lo + (hi - lo) / 2;
    const auto before = text.rfind('\n', mid == 0 ? 0 : mid - 1);
    const std::size_t start = std::max(lo, before == std::string_view::npos || before < lo ? lo : before + 1);
    const std::string_view line = line_at(start);
    if (compare_names(line, prefix) < 0) {
      lo = start + line.size() + 1;
    } else {
      hi = start;
    }
  }
  std::vector<std::string> found;
  while (lo < text.size() && found.size() < limit) {
    const std::string_view line = line_at(lo);
    if (!begins_with(line, prefix)) break;
    found.emplace_back(line);
    lo += line.size() + 1;
  }
  return found;
}

// Writes the index beside GO.BAT, when the directory can take it.
void keep_index(const Home& home, const std::string& text) {
  try {
    const auto out = home.dos().open_replace(home.file(kIndexName));
    out->write(text);
    out->close();
  } catch (const dos::DosError&) {
  }
}

}  // namespace

std::vector<std::string> complete_labels(const std::string& home_dir, std::string_view prefix, std::size_t limit) {
  const Home home(home_dir);
  std::unique_ptr<dos::InputFile> go_bat;
  try {
    go_bat = home.dos().open_read(home.file(kGoBat));
  } catch (const dos::DosError&) {
    return {};
  }
  const std::string stamp = stamp_of(go_bat->descriptor()) + "\n";
  const std::string index_name = home.file(kIndexName);
  try {
    if (home.dos().exists(index_name)) {
      const auto index = home.dos().open_read(index_name);
      const MappedText mapped(*index);
      if (mapped.text().starts_with(stamp)) return labels_with_prefix(mapped.text(), prefix, limit);
    }
  } catch (const dos::DosError&) {
  }
  const std::string text = make_index(go_bat->descriptor(), stamp);
  keep_index(home, text);
  return labels_with_prefix(text, prefix, limit);
}

int run_complete(const std::string& home_dir, std::string_view prefix_utf8, std::ostream& out) {
  try {
    for (const std::string& label :
         complete_labels(home_dir, dos::utf8_to_cp437_lenient(prefix_utf8), kMostCandidates)) {
      out << dos::cp437_to_utf8(label) << '\n';
    }
  } catch (const std::exception&) {
    return 1;  // completion offers nothing rather than an error in the line
  }
  return 0;
}

}  // namespace pk::jump
