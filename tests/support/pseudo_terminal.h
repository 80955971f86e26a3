#pragma once
// A pseudo-terminal for the tests: the program or the terminal device under
// test runs on the slave side, the test types keys and reads what was
// written on the master side.

#include <termios.h>

#include <string>
#include <string_view>

namespace pk::test {

class PseudoTerminal {
 public:
  // Both ends are closed on exec and at the end. Throws std::runtime_error
  // when no pseudo-terminal can be had.
  explicit PseudoTerminal(int rows = 25, int cols = 80);
  ~PseudoTerminal();
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }

  // Writes every byte to the master side; throws std::runtime_error when it
  // cannot.
  void type(std::string_view bytes);
  // Everything written to the slave side so far: reads until it has been
  // quiet for a moment.
  std::string output();
  // The slave side's modes.
  termios modes() const;
  // Gives the terminal a new size (no signal is sent).
  void set_size(int rows, int cols);
  void close_master();

 private:
  int master_ = -1;
  int slave_ = -1;
};

// True when the two hold the same input, output, control and local modes and
// special characters.
bool same_modes(const termios& a, const termios& b);

}  // namespace pk::test
