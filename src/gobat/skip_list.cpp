/*
 * Splits a colon-joined list of directory names, folds the names as go does, and tests single
 * names and whole paths against them. Every list is built by from, which also fills a table of
 * first characters; holds asks that table before it compares names, and lies_below_one puts the
 * path's parent names to holds.
 */
#include "gobat/skip_list.h"

#include <algorithm>
#include <cstdlib>

#include "gobat/go_names.h"
#include "text/cp437.h"

namespace pk::gobat {

namespace {

// The colon that ends the first literal matters: the two literals are joined as they stand, so
// without it site-packages and dist-packages would become one name.
constexpr std::string_view kStandardNames =
    ".git:.hg:.svn:.bzr:_darcs:CVS:node_modules:bower_components:__pycache__:.venv:site-packages:"
    "dist-packages:.tox:.nox:.mypy_cache:.pytest_cache:.ruff_cache:.gradle:.terraform";

std::vector<std::string> folded_names(std::string_view list) {
  std::vector<std::string> names;
  while (!list.empty()) {
    const auto colon = list.find(':');
    const std::string_view name = list.substr(0, colon);
    // Empty pieces are dropped, so "a::b:" gives two names; an empty text gives none.
    if (!name.empty()) names.push_back(go_folded(text::utf8_to_cp437_lenient(name)));
    list.remove_prefix(colon == std::string_view::npos ? list.size() : colon + 1);
  }
  return names;
}

}  // namespace

SkipList SkipList::standard() { return from(std::nullopt); }

// A variable that is set but empty gives a list that skips nothing; only an unset one gives the
// standard list.
SkipList SkipList::in_force() {
  const char* names = std::getenv("PATHKITE_SKIP");
  return from(names ? std::optional<std::string>(names) : std::nullopt);
}

SkipList SkipList::from(const std::optional<std::string>& names_utf8) {
  SkipList list;
  list.folded_ = folded_names(names_utf8 ? std::string_view(*names_utf8) : kStandardNames);
  // The counter is wider than a character, so that it can reach 256 and end the loop. A character
  // is marked when its upper case begins a folded name: for CVS, both c and C.
  for (unsigned code = 0; code < 256; ++code) {
    const auto folded = text::cp437_upper(static_cast<unsigned char>(code));
    list.firsts_.set(code, std::any_of(list.folded_.begin(), list.folded_.end(), [&](const std::string& name) {
      return static_cast<unsigned char>(name.front()) == folded;
    }));
  }
  return list;
}

bool SkipList::holds(std::string_view name) const {
  // The cast keeps characters above 127 from becoming negative, hence huge, positions in the
  // table.
  if (name.empty() || !firsts_.test(static_cast<unsigned char>(name.front()))) return false;
  return std::any_of(folded_.begin(), folded_.end(),
                     [&](const std::string& skipped) {
                       return skipped.size() == name.size() && go_names_equal(skipped, name);
                     });
}

// Every name of the path but the last is looked at, without a copy: this
// runs for each of millions of blocks when the chooser reads GO.BAT.
bool SkipList::lies_below_one(std::string_view directory) const {
  if (folded_.empty()) return false;
  std::string_view rest = directory;
  for (auto slash = rest.find('\\'); slash != std::string_view::npos; slash = rest.find('\\')) {
    // The backslash at the start leaves an empty piece, which is passed over. In "\PROJ\SRC" only
    // PROJ is tested; SRC has no backslash after it and ends the loop.
    if (slash > 0 && holds(rest.substr(0, slash))) return true;
    rest.remove_prefix(slash + 1);
  }
  return false;
}

std::string SkipList::canonical_text() const {
  std::vector<std::string> names = folded_;
  std::sort(names.begin(), names.end());
  // unique drops only equal neighbours, so the names must be sorted first.
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ":") + name;
  return text;
}

}  // namespace pk::gobat
