#pragma once
// The keys typed for a command prompt before it showed: they belong to the
// prompt (the PC's keyboard buffer is shared), never to a menu.

#include <istream>
#include <streambuf>
#include <string>
#include <string_view>
#include <vector>

#include "dos/console.h"
#include "screen/device.h"

namespace pk::shell {

// The keys as the prompt's input, CP437 lines ended by '\n': characters are
// kept, Backspace takes the last one back, Escape and Ctrl-C drop the line,
// Enter ends it; other keys are dropped. The last line may be unfinished.
std::string typed_lines(const std::vector<screen::Key>& keys);

// A prompt's input: the typed-ahead lines first, each shown on the console as
// it is read (the terminal did not echo them), then the input itself.
class TypedAheadInput : public std::streambuf {
 public:
  TypedAheadInput(std::string_view typed_cp437, std::istream& input, dos::Console& console);

 protected:
  int_type underflow() override;

 private:
  int_type next_typed_line();
  int_type from_input();

  std::string typed_;  // UTF-8, as the input is
  std::size_t next_ = 0;
  std::istream& input_;
  dos::Console& console_;
  std::string line_;
  char last_ = 0;
};

}  // namespace pk::shell
