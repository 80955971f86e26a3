#pragma once
// Sequential files as the DOS side sees them. Every failure throws DosError.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dos/text_input.h"
#include "process/last_resort.h"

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

// The characters at the end of a replacing file's temporary name that make
// it unique.
inline constexpr std::size_t kPartialUnique = 6;

class OutputFile {
 public:
  // When replace_target is given, the file is a temporary beside it: close()
  // puts it on the disk and renames it over the target, so that the target
  // is the old file or the new one whole, even after a power loss;
  // destroyed without that, it is removed, and a crash removes it too.
  // An unnamed temporary (an O_TMPFILE) takes host_path, its trailing Xs
  // made unique, only in close(), and crash or destruction leave nothing.
  OutputFile(int fd, std::string dos_path, std::string host_path, std::string replace_target = {},
             bool unnamed = false);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(std::string_view bytes);
  // The text and CR LF.
  void write_line(std::string_view text);
  // Writes out what the buffer holds.
  void flush();
  // The bytes written so far, those still in the buffer included.
  std::uint64_t size() const { return static_cast<std::uint64_t>(written_) + buffer_.size(); }
  // Takes back every byte from offset size on (at most size()): the file
  // ends there again, and the next write goes there.
  void cut_back(std::uint64_t size);
  // Writes bytes over some of those already written, from offset at on;
  // the file does not grow.
  void write_over(std::uint64_t at, std::string_view bytes);
  // Writes bytes at an offset past those written so far, set on their way
  // to the disk at once; threads of their own may write parts apart at
  // once. They count as written once written_up_to has been called.
  void write_at(std::uint64_t at, std::string_view bytes) const;
  // Every byte before offset size counts as written (after write_at); the
  // next write goes there.
  void written_up_to(std::uint64_t size);
  // Flushes and closes; for a replacing file, waits until its bytes are on
  // the disk, renames it over its target and puts the rename on the disk.
  void close();
  const std::string& dos_path() const { return dos_path_; }
  // The open host descriptor, for a started program's standard output
  // (nothing may be waiting in the buffer then).
  int descriptor() const { return fd_; }

 private:
  // All the bytes at the offset, through interrupted and partial writes.
  void put_at(std::uint64_t at, std::string_view bytes) const;
  // Sets the bytes written since the last call on their way to the disk,
  // without waiting, once there are enough of them.
  void start_writeback();
  // Waits until every byte written is on the disk; on failure the new file
  // goes and DosError is thrown.
  void sync_replacement();
  // Gives an unnamed temporary its name, beside its target.
  void name_temporary();
  // Removes the temporary, named or not.
  void remove_temporary();

  int fd_;
  std::string dos_path_;
  std::string host_path_;
  std::string replace_target_;
  std::string buffer_;
  off_t written_ = 0;
  off_t on_its_way_ = 0;
  bool unnamed_ = false;
  std::unique_ptr<process::ScratchFileNoted> noted_;  // a named temporary, for the last way out
};

}  // namespace pk::dos
