#include "jump/completion.h"

#include <algorithm>
#include <memory>
#include <ostream>

#include "text/cp437.h"
#include "dos/error.h"
#include "gobat/go_bat_format.h"
#include "gobat/label_index.h"
#include "dos/paths.h"
#include "jump/go_blocks.h"
#include "jump/go_command.h"
#include "jump/go_name.h"
#include "jump/home.h"
#include "gobat/program_files.h"

namespace pk::jump {

namespace {

// More than a shell can usefully show; a longer prefix narrows the list.
constexpr std::size_t kMostCandidates = 1000;
// The labels looked at for a word with parents, most of which the parents
// may rule out.
constexpr std::size_t kMostLabelsLookedAt = 4 * kMostCandidates;

bool is_separator(char c) { return c == '/' || c == '\\'; }

// GO.BAT and its index, open for one completion.
struct OpenGoBat {
  std::unique_ptr<dos::InputFile> file;
  std::unique_ptr<gobat::LabelIndex> index;
};

std::optional<OpenGoBat> open_go_bat(const Home& home) {
  OpenGoBat open;
  try {
    open.file = home.dos().open_read(home.file(gobat::kGoBatName));
  } catch (const dos::DosError&) {
    return std::nullopt;
  }
  open.index = gobat::LabelIndex::current(home.dos(), home.file(gobat::kGoBatName), open.file->descriptor());
  return open;
}

std::vector<std::string> labels_of(const OpenGoBat& go_bat, std::string_view prefix, std::size_t limit) {
  std::vector<std::string> labels =
      gobat::complete_label(go_bat.index.get(), go_bat.file->descriptor(), prefix, limit + 2);
  std::erase_if(labels, [](std::string_view label) { return gobat::is_reserved_label(label); });
  if (labels.size() > limit) labels.resize(limit);
  return labels;
}

// The drive and parents that the part of a word up to its last separator
// names.
GoName parents_named(std::string_view head) {
  GoName named = parse_go_name(head);
  if (!named.label.empty() && named.label != "\\") named.parents.push_back(named.label);
  named.label.clear();
  return named;
}

// The labels of the prefix that some block below the parents carries.
std::vector<std::string> labels_below(const OpenGoBat& go_bat, GoName name, std::string_view prefix) {
  std::vector<std::string> found;
  for (std::string& label : labels_of(go_bat, prefix, kMostLabelsLookedAt)) {
    name.label = label;
    const std::vector<Block> blocks = blocks_of_label(go_bat.index.get(), go_bat.file->descriptor(), label);
    if (std::any_of(blocks.begin(), blocks.end(), [&](const Block& block) { return block_matches(name, block); })) {
      found.push_back(std::move(label));
      if (found.size() == kMostCandidates) break;
    }
  }
  return found;
}

}  // namespace

std::vector<std::string> complete_labels(const std::string& home_dir, std::string_view prefix, std::size_t limit) {
  const auto go_bat = open_go_bat(Home(home_dir));
  if (!go_bat) return {};
  return labels_of(*go_bat, prefix, limit);
}

std::vector<std::string> complete_word(const std::string& home_dir, std::string_view word) {
  const auto last = std::find_if(word.rbegin(), word.rend(), is_separator);
  if (last == word.rend()) return complete_labels(home_dir, word, kMostCandidates);
  const auto head_size = static_cast<std::size_t>(word.rend() - last);
  const auto go_bat = open_go_bat(Home(home_dir));
  if (!go_bat) return {};
  const std::string_view head = word.substr(0, head_size);
  std::vector<std::string> words = labels_below(*go_bat, parents_named(head), word.substr(head_size));
  for (std::string& label : words) label.insert(0, head);
  return words;
}

int run_complete(const std::string& home_dir, std::string_view prefix_utf8, std::ostream& out) {
  try {
    for (const std::string& word : complete_word(home_dir, text::utf8_to_cp437_lenient(prefix_utf8))) {
      out << text::cp437_to_utf8(word) << '\n';
    }
  } catch (const std::exception&) {
    return 1;  // completion offers nothing rather than an error in the line
  }
  return 0;
}

}  // namespace pk::jump
