#pragma once
// A batch file read line by line, streamed: never held in memory whole.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "dos/dos.h"

namespace pk::dos {

class BatchFile {
 public:
  BatchFile(const Dos& dos, std::string dos_path);

  // The next line without its CR LF; nothing at the end of the file (or at
  // a Ctrl-Z).
  std::optional<std::string> next_line();
  // Reads on from the line after the first label line (":NAME") that
  // carries the label, compared without regard to case; false when none does.
  bool go_to(std::string_view label);

  const std::string& dos_path() const { return dos_path_; }

 private:
  void rewind();
  bool fill();

  const Dos& dos_;
  std::string dos_path_;
  std::unique_ptr<InputFile> file_;
  std::string buffer_;
  std::size_t position_ = 0;
  bool ended_ = false;
};

// The label a line carries (":END" carries END), or nothing when it is no
// label line.
std::optional<std::string_view> label_of(std::string_view line);

}  // namespace pk::dos
