/*
 * Folds names byte by byte through go_fold, so a folded name keeps its length and equality needs
 * no folded copies.
 */
#include "gobat/go_names.h"

#include <algorithm>

namespace pk::gobat {

std::string go_folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(go_fold(static_cast<unsigned char>(c)));
  return out;
}

bool go_names_equal(std::string_view a, std::string_view b) {
  if (a == b) return true;  // as spelt alike, the common case, without folding
  // The size check comes first because std::equal takes no end for b.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return go_fold(static_cast<unsigned char>(x)) == go_fold(static_cast<unsigned char>(y));
         });
}

}  // namespace pk::gobat
