#pragma once
// What the fuzz targets share: an input file over the fuzzer's bytes, a
// scratch directory, and a console that forgets what it is given.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dos/console.h"
#include "dos/files.h"

namespace pk::fuzz {

// The bytes as a DOS input file (an anonymous in-memory file).
std::unique_ptr<dos::InputFile> input_file(std::string_view bytes);

// A fresh empty directory, removed with all it holds at the end of the run.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& path() const { return path_; }
  // Empties it again, for the next input.
  void clear() const;

 private:
  std::string path_;
};

class NullConsole : public dos::Console {
 public:
  void write(std::string_view) override {}
  void clear() override {}
  bool is_terminal() const override { return false; }
};

// Ends the run when a property that must hold does not.
void require(bool holds, const char* what);

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace pk::fuzz
