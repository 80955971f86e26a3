#pragma once
// Temporary directories as drives C: and D:, a DOS machine over them, an
// interpreter whose GOTO uses the label index beside any batch file (the
// program hands it GO.BAT's alone), and a console that records what the
// interpreter writes.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "dos/dos.h"
#include "interpreter/interpreter.h"
#include "support/test_context.h"

namespace pk::test::dosfix {

// Sets (or, given nothing, unsets) an environment variable for a scope.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class RecordingConsole : public dos::Console {
 public:
  void write(std::string_view cp437) override { text += cp437; }
  void clear() override {
    ++clears;
    text.clear();
  }
  bool is_terminal() const override { return false; }

  std::string text;
  int clears = 0;
};

class DosDrives {
 public:
  DosDrives();

  // The host path of a name below drive C: or D:.
  std::filesystem::path host(char drive, const std::string& relative = "") const;
  void put(char drive, const std::string& relative, std::string_view bytes) const;
  std::string read(char drive, const std::string& relative) const;
  // A host file that the interpreter may start: a shell script.
  void put_script(char drive, const std::string& relative, std::string_view body) const;

  // Runs one line and returns what reached the console.
  std::string run(std::string_view line);

  TempDir c_root;
  TempDir d_root;
  std::unique_ptr<dos::Dos> dos;
  RecordingConsole console;
  std::unique_ptr<dos::Interpreter> interpreter;
};

}  // namespace pk::test::dosfix
