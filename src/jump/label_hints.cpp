#include "jump/label_hints.h"

#include <algorithm>

#include "gobat/go_bat_format.h"
#include "gobat/label_search.h"
#include "jump/go_name.h"

namespace pk::jump {

namespace {

void add_once(std::vector<std::string>& found, std::string_view label, std::size_t most) {
  if (found.size() >= most) return;
  const bool known =
      std::any_of(found.begin(), found.end(), [&](const std::string& f) { return go_names_equal(f, label); });
  if (!known) found.emplace_back(label);
}

}  // namespace

std::vector<std::string> labels_like(int fd, std::string_view part, std::size_t most) {
  std::vector<std::string> starting, holding;
  const std::string folded_part = go_folded(part);
  if (folded_part.empty() || most == 0) return {};
  // One buffer for every label folded: a large GO.BAT has a million.
  std::string folded;
  gobat::for_each_label(fd, [&](std::string_view label, const gobat::LabelLine&) {
    // A label no longer than the part is the part itself or not like it.
    if (label.size() <= folded_part.size() || starting.size() >= most || gobat::is_reserved_label(label)) return;
    folded.resize(label.size());
    std::transform(label.begin(), label.end(), folded.begin(),
                   [](char c) { return static_cast<char>(gobat::go_fold(static_cast<unsigned char>(c))); });
    const auto at = folded.find(folded_part);
    if (at == 0) add_once(starting, label, most);
    if (at != 0 && at != std::string::npos) add_once(holding, label, most);
  });
  for (const std::string& label : holding) add_once(starting, label, most);
  return starting;
}

}  // namespace pk::jump
