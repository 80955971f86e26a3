#pragma once
// Where the interpreter's console output goes: the program's screen model
// while its screen is up, the terminal at the interactive prompt.

#include <string_view>

namespace pk::dos {

class Console {
 public:
  virtual ~Console() = default;
  // CP437 text; "\r\n" is a line break.
  virtual void write(std::string_view cp437) = 0;
  // CLS.
  virtual void clear() = 0;
  // True when started programs may write to the host terminal themselves;
  // otherwise their output is captured and written here.
  virtual bool is_terminal() const = 0;
};

// The host terminal (standard output), CP437 shown as UTF-8.
class TerminalConsole : public Console {
 public:
  void write(std::string_view cp437) override;
  void clear() override;
  bool is_terminal() const override { return true; }
};

}  // namespace pk::dos
