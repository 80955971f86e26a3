#pragma once
// Buffered output of a scanner's report: lines end with CR LF as DOS
// programs write them, and the buffer goes out in writes of about 64 KiB,
// or sooner once its first byte has waited a second: a slow drive's
// listing still grows, which tells whoever watches it that the scan moves.

#include <chrono>
#include <string>
#include <string_view>

namespace pk::scan {

class Output {
 public:
  explicit Output(int fd);
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  void text(std::string_view bytes);
  // The bytes followed by CR LF.
  void line(std::string_view bytes = {});
  // Writes out what is buffered; false once any write has failed, after
  // which further output is dropped.
  bool flush();
  int error() const { return error_; }

 private:
  void write_all(std::string_view bytes);
  // Writes the buffer out when it is full or its first byte has waited
  // long enough; first_bytes: the buffer was empty before the last append.
  void flush_when_due(bool first_bytes);

  int fd_;
  int error_ = 0;
  std::string buffer_;
  std::chrono::steady_clock::time_point first_waiting_{};  // of the buffer's bytes
};

}  // namespace pk::scan
