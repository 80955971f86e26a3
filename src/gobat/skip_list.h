#pragma once
// go's skip list: the directories (version-control internals, package and
// build caches) below which a block comes after all the others in go's
// order. GO.IDX records the list its block order was made under.

#include <bitset>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pk::gobat {

class SkipList {
 public:
  // The names that go passes over unless nothing else is left.
  static SkipList standard();
  // A list that the user gives: names joined by ':' (UTF-8); an empty text
  // skips nothing. Nothing given: the standard list.
  static SkipList from(const std::optional<std::string>& names_utf8);
  // The list of this process's PATHKITE_SKIP, else the standard one.
  static SkipList in_force();

  // True when a directory of that name (CP437) is on the list.
  bool holds(std::string_view name) const;
  // True when the directory ("\PROJ\SRC", CP437) lies below one on the list.
  bool lies_below_one(std::string_view directory) const;
  // The list as one text that two lists skipping alike share: its folded
  // names in order, each once, joined by ':'.
  std::string canonical_text() const;

 private:
  std::vector<std::string> folded_;
  std::bitset<256> firsts_;  // the characters that begin a name, in either case
};

}  // namespace pk::gobat
