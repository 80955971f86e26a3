#pragma once
// The chooser on the terminal that the shell runs in (/dev/tty: the shell
// reads go's standard output), drawn on the terminal's alternate screen so
// that the shell's screen comes back as it was.

#include <optional>
#include <string>
#include <string_view>

#include "jump/go_blocks.h"
#include "jump/go_order.h"

namespace pk::jump {

struct Choice {
  enum class Kind {
    Chosen,      // block is the one chosen
    Left,        // Escape: nothing chosen
    NoTerminal,  // no terminal to draw on (detail says why)
    NoGoBat,     // no GO.BAT in the directory
    Ended,       // a signal ended it (signal)
  };
  Kind kind = Kind::Left;
  Block block;
  std::string detail;
  int signal = 0;
};

// Lists every block of GO.BAT in home_dir, narrowed by the text typed first
// (UTF-8), until the user chooses one or leaves.
Choice choose_on_terminal(const std::string& home_dir, std::string_view text, const SkipList& skip);

}  // namespace pk::jump
