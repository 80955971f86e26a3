#include "shell/typed_ahead.h"

#include <cstdio>
#include <iostream>

#include "text/cp437.h"

namespace pk::shell {

namespace {

constexpr unsigned char kCtrlC = 3;

bool is_character(const screen::Key& key) { return !key.extended && key.code >= 32 && key.code != 127; }

}  // namespace

std::string typed_lines(const std::vector<screen::Key>& keys) {
  std::string lines;
  std::size_t line_start = 0;
  for (const screen::Key& key : keys) {
    if (is_character(key)) {
      lines += static_cast<char>(key.code);
    } else if (key.extended) {
      continue;
    } else if (key.code == screen::keys::kEnter) {
      lines += '\n';
      line_start = lines.size();
    } else if (key.code == screen::keys::kBackspace) {
      if (lines.size() > line_start) lines.pop_back();
    } else if (key.code == screen::keys::kEscape || key.code == kCtrlC) {
      lines.resize(line_start);
    }
  }
  return lines;
}

TypedAheadInput::TypedAheadInput(std::string_view typed_cp437, std::istream& input,
                                 dos::Console& console)
    : typed_(text::cp437_to_utf8(typed_cp437)), input_(input), console_(console) {}

TypedAheadInput::int_type TypedAheadInput::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (next_ < typed_.size()) return next_typed_line();
  return from_input();
}

// One line of what was typed ahead, shown as if the terminal had echoed it.
TypedAheadInput::int_type TypedAheadInput::next_typed_line() {
  const std::size_t end = typed_.find('\n', next_);
  const std::size_t stop = end == std::string::npos ? typed_.size() : end + 1;
  line_.assign(typed_, next_, stop - next_);
  next_ = stop;
  std::string shown = text::utf8_to_cp437_lenient(line_);
  if (!shown.empty() && shown.back() == '\n') shown.replace(shown.size() - 1, 1, "\r\n");
  console_.write(shown);
  setg(line_.data(), line_.data(), line_.data() + line_.size());
  return traits_type::to_int_type(*gptr());
}

// One character of the input. The end of the input (Ctrl-D) or a read cut
// short by a signal ends this read only: standard input's end-of-file and
// error marks are cleared, so that the next read waits for the terminal.
TypedAheadInput::int_type TypedAheadInput::from_input() {
  std::streambuf* source = input_.rdbuf();
  if (source == std::cin.rdbuf()) std::clearerr(stdin);
  const int_type c = source->sbumpc();
  if (traits_type::eq_int_type(c, traits_type::eof())) {
    if (source == std::cin.rdbuf()) std::clearerr(stdin);
    return c;
  }
  last_ = traits_type::to_char_type(c);
  setg(&last_, &last_, &last_ + 1);
  return c;
}

}  // namespace pk::shell
