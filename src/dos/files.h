#pragma once
// Sequential files as the DOS side sees them. Every failure throws DosError.

#include <cstddef>
#include <string>
#include <string_view>

#include "dos/text_input.h"

namespace pk::dos {

class InputFile : public TextSource {
 public:
  InputFile(int fd, std::string dos_path);
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Up to n bytes into buf; 0 at the end of the file.
  std::size_t read(char* buf, std::size_t n) override;
  const std::string& dos_path() const override { return dos_path_; }
  // The open host descriptor, for a started program's standard input.
  int descriptor() const { return fd_; }

 private:
  int fd_;
  std::string dos_path_;
};

class OutputFile {
 public:
  // When replace_target is given, the file is a temporary beside it: close()
  // renames it over the target; destroyed without that, it is removed.
  OutputFile(int fd, std::string dos_path, std::string host_path, std::string replace_target = {});
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view bytes);
  // The text and CR LF.
  void write_line(std::string_view text);
  // Flushes and closes; for a replacing file, renames it over its target.
  void close();
  const std::string& dos_path() const { return dos_path_; }
  // The open host descriptor, for a started program's standard output
  // (nothing may be waiting in the buffer then).
  int descriptor() const { return fd_; }

 private:
  void flush();

  int fd_;
  std::string dos_path_;
  std::string host_path_;
  std::string replace_target_;
  std::string buffer_;
};

}  // namespace pk::dos
