#pragma once
// The chooser of go -i: every directory of GO.BAT, one row each (drive and
// path, the label highlighted), in PATHKITE's own look, blue with the
// yellow-on-red highlight bar of its menus. Typing narrows the list at
// once; Up, Down, PgUp, PgDn, Home and End move the bar; Enter chooses the
// directory under it, Escape leaves without one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "jump/directory_list.h"
#include "screen/screen.h"

namespace pk::jump {

class Chooser {
 public:
  enum class Step { Stay, Chosen, Left, Refused };

  // The list narrowed by the text typed first (CP437).
  Chooser(const DirectoryList& list, std::string text);

  Step take(screen::Key key);
  void draw(screen::Screen& screen) const;

  const std::string& text() const { return text_; }
  const std::vector<std::uint32_t>& matches() const { return matches_; }
  // The block under the bar; the list must not be empty.
  std::uint32_t highlighted() const { return matches_[bar_]; }

 private:
  void narrow();
  void move_to(std::ptrdiff_t row);
  void draw_row(screen::Screen& screen, int row, std::size_t match) const;

  const DirectoryList& list_;
  std::string text_;
  std::vector<std::uint32_t> matches_;
  std::size_t bar_ = 0;  // the match under the bar
  std::size_t top_ = 0;  // the match on the first row
};

// Runs the chooser on the screen until Enter or Escape: the block chosen,
// or nothing.
std::optional<std::uint32_t> run_chooser(screen::Screen& screen, const DirectoryList& list, std::string text);

}  // namespace pk::jump
