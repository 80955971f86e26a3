#include "jump/completion.h"

#include <memory>
#include <ostream>

#include "text/cp437.h"
#include "dos/error.h"
#include "gobat/go_bat_format.h"
#include "gobat/label_index.h"
#include "dos/paths.h"
#include "jump/go_command.h"
#include "jump/home.h"
#include "gobat/program_files.h"

namespace pk::jump {

namespace {

// More than a shell can usefully show; a longer prefix narrows the list.
constexpr std::size_t kMostCandidates = 1000;

}  // namespace

std::vector<std::string> complete_labels(const std::string& home_dir, std::string_view prefix, std::size_t limit) {
  const Home home(home_dir);
  std::unique_ptr<dos::InputFile> go_bat;
  try {
    go_bat = home.dos().open_read(home.file(gobat::kGoBatName));
  } catch (const dos::DosError&) {
    return {};
  }
  const auto index = dos::LabelIndex::current(home.dos(), home.file(gobat::kGoBatName), go_bat->descriptor());
  std::vector<std::string> labels = dos::complete_label(index.get(), go_bat->descriptor(), prefix, limit + 2);
  std::erase_if(labels, [](std::string_view label) { return gobat::is_reserved_label(label); });
  if (labels.size() > limit) labels.resize(limit);
  return labels;
}

int run_complete(const std::string& home_dir, std::string_view prefix_utf8, std::ostream& out) {
  try {
    for (const std::string& label :
         complete_labels(home_dir, text::utf8_to_cp437_lenient(prefix_utf8), kMostCandidates)) {
      out << text::cp437_to_utf8(label) << '\n';
    }
  } catch (const std::exception&) {
    return 1;  // completion offers nothing rather than an error in the line
  }
  return 0;
}

}  // namespace pk::jump
