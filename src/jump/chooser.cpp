/*
 * Lets the user pick one directory from a list by typing part of it and moving a highlight bar
 * over the matches. run_chooser draws, waits for a key and hands it to take, whose Step says
 * whether to go on, beep, or end with a block or nothing. Each edit of the text filters the whole
 * list again through narrow, while movement keys go through move_to, which keeps the bar on a
 * match and inside the 16 rows shown. Drawing only reads that state, so a refused key, which
 * changes none of it, redraws the same picture.
 */
#include "jump/chooser.h"

#include <algorithm>

#include "frame/look.h"
#include "frame/menu.h"
#include "screen/colours.h"
#include "text/ascii.h"
#include "text/numbers.h"

namespace pk::jump {

namespace {

using namespace screen::colour;

constexpr int kTextRow = 5;
constexpr int kFirstRow = 7;
constexpr int kRows = 16;
constexpr int kHelpRow = 24;
constexpr int kLeft = 2;
constexpr std::size_t kWidth = 78;
constexpr std::size_t kTextWidth = 60;
constexpr unsigned char kCursorGlyph = 219;  // a full block where the next character goes
constexpr unsigned char kCtrlC = 3;

constexpr std::string_view kHelp = "Enter goes there   Esc leaves   \x18 \x19 PgUp PgDn Home End move";

// The row's text: the path, its start cut off when it is too long, and
// where its last name (the label) begins.
std::pair<std::string, std::size_t> shown_path(std::string path) {
  // A path over 76 characters keeps its last 73 behind "...", 76 in all; the blank put in front
  // makes 77, within the row's 78 columns.
  if (path.size() > kWidth - 2) path = "..." + path.substr(path.size() - (kWidth - 5));
  const auto slash = path.rfind('\\');
  std::size_t label_at = slash == std::string::npos ? 0 : slash + 1;
  if (label_at == path.size()) label_at = slash;  // a root: its backslash
  // The label's place moves one to the right because of the leading blank.
  return {" " + path, label_at + 1};
}

bool is_typed_character(screen::Key key) { return !key.extended && key.code >= 32 && key.code != 127; }

}  // namespace

Chooser::Chooser(const DirectoryList& list, std::string text) : list_(list), text_(std::move(text)) { narrow(); }

// The bar and the top row go back to the first match because their old places may lie past the end
// of a shorter result.
void Chooser::narrow() {
  list_.filter(text_, matches_);
  bar_ = 0;
  top_ = 0;
}

void Chooser::move_to(std::ptrdiff_t row) {
  const auto last = static_cast<std::ptrdiff_t>(matches_.size()) - 1;
  // With no matches, last is -1; the inner max keeps the upper bound at 0, so clamp never gets
  // bounds in the wrong order.
  bar_ = static_cast<std::size_t>(std::clamp<std::ptrdiff_t>(row, 0, std::max<std::ptrdiff_t>(last, 0)));
  if (bar_ < top_) top_ = bar_;
  // Scrolls just far enough to show the bar on the last row: bar 16 with top 0 gives top 1, rows 1
  // to 16.
  if (bar_ >= top_ + kRows) top_ = bar_ - kRows + 1;
}

Chooser::Step Chooser::take(screen::Key key) {
  namespace k = screen::keys;
  const auto bar = static_cast<std::ptrdiff_t>(bar_);
  if (is_typed_character(key)) {
    text_.push_back(static_cast<char>(key.code));
    narrow();
    return Step::Stay;
  }
  if (!key.extended) {
    if (key.code == k::kEnter) return matches_.empty() ? Step::Refused : Step::Chosen;
    if (key.code == k::kEscape || key.code == kCtrlC) return Step::Left;
    if (key.code != k::kBackspace || text_.empty()) return Step::Refused;
    text_.pop_back();
    narrow();
    return Step::Stay;
  }
  // Besides refusing to move over nothing, this keeps the count below at 1 or more for the
  // wrapping.
  if (matches_.empty()) return Step::Refused;
  const auto count = static_cast<int>(std::min<std::size_t>(matches_.size(), INT32_MAX));
  // wrap_item counts from 1, hence the 1 added before and taken off after: Up on the first of 5
  // matches passes 0, gets 5 and moves to row 4.
  switch (key.code) {
    case k::kUp:
    case k::kDown:
      // The bar wraps at both ends, as in the program's menus.
      move_to(frame::wrap_item(static_cast<int>(bar) + 1 + (key.code == k::kUp ? -1 : 1), count) - 1);
      return Step::Stay;
    case k::kPgUp: move_to(bar - kRows); return Step::Stay;
    case k::kPgDn: move_to(bar + kRows); return Step::Stay;
    case k::kHome: move_to(0); return Step::Stay;
    case k::kEnd: move_to(static_cast<std::ptrdiff_t>(matches_.size()) - 1); return Step::Stay;
    default: return Step::Refused;
  }
}

void Chooser::draw_row(screen::Screen& screen, int row, std::size_t match) const {
  if (match >= matches_.size()) {
    screen::put_line(screen, row, kLeft, kBrightWhite, kBlue, std::string(kWidth, ' '));
    return;
  }
  const auto [text, label_at] = shown_path(list_.path(matches_[match]));
  const bool bar = match == bar_;
  const int bg = bar ? kRed : kBlue;
  screen::put_line(screen, row, kLeft, bar ? kYellow : kWhite, bg, text::padded(text, kWidth));
  // Written over the row just drawn, from the label's column on, so only the label changes colour.
  screen::put_line(screen, row, kLeft + static_cast<int>(label_at), bar ? kBrightWhite : kYellow, bg,
                   std::string_view(text).substr(label_at));
}

void Chooser::draw(screen::Screen& screen) const {
  frame::draw_title_screen(screen);
  screen::put_line(screen, kTextRow, 4, kYellow, kBlue, "Go to:");
  // Keeps the end of a long text and one column for the cursor: 60 characters typed show their
  // last 59 and the block.
  std::string field = text_.size() + 1 > kTextWidth ? text_.substr(text_.size() + 1 - kTextWidth) : text_;
  field.push_back(static_cast<char>(kCursorGlyph));
  screen::put_line(screen, kTextRow, 11, kBrightWhite, kBlack, text::padded(field, kTextWidth));
  for (int row = 0; row < kRows; ++row) draw_row(screen, kFirstRow + row, top_ + static_cast<std::size_t>(row));
  const std::string count = matches_.empty()
                                ? "no directory"
                                : text::with_thousands(bar_ + 1) + " of " + text::with_thousands(matches_.size());
  screen::put_line(screen, kFirstRow + kRows, kLeft, kLightCyan, kBlue, text::right_aligned(count, kWidth));
  screen::put_line(screen, kHelpRow, 9, kLightGreen, kBlue, kHelp);
}

std::optional<std::uint32_t> run_chooser(screen::Screen& screen, const DirectoryList& list, std::string text) {
  Chooser chooser(list, std::move(text));
  for (;;) {
    chooser.draw(screen);
    screen.present();
    switch (chooser.take(screen.wait_key())) {
      // Chosen comes only when there are matches, as highlighted requires.
      case Chooser::Step::Chosen: return chooser.highlighted();
      case Chooser::Step::Left: return std::nullopt;
      case Chooser::Step::Refused: frame::error_beep(screen); break;
      case Chooser::Step::Stay: break;
    }
  }
}

}  // namespace pk::jump
