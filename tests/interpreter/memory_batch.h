#pragma once
// A batch file held in memory for the reader's tests: handed out at most
// `piece` bytes a read, counting its reads, the bytes read and its rewinds.

#include <algorithm>
#include <cstdint>
#include <string>

#include "interpreter/batch_file.h"

namespace pk::test {

class MemoryBatch : public dos::BatchSource {
 public:
  explicit MemoryBatch(std::string text, std::size_t piece = SIZE_MAX) : text_(std::move(text)), piece_(piece) {}

  std::size_t read(char* buf, std::size_t n) override {
    ++reads;
    const std::size_t count = std::min({n, piece_, text_.size() - at_});
    std::copy_n(text_.data() + at_, count, buf);
    at_ += count;
    bytes_read += count;
    return count;
  }
  const std::string& dos_path() const override { return name_; }
  void rewind() override {
    ++rewinds;
    at_ = 0;
  }
  void seek(std::uint64_t offset) override { at_ = std::min<std::size_t>(offset, text_.size()); }
  std::uintmax_t size() const override { return text_.size(); }
  // How far into the text it has been read.
  std::size_t position() const { return at_; }

  int reads = 0;
  std::size_t bytes_read = 0;
  int rewinds = 0;

 private:
  std::string text_;
  std::size_t piece_;
  std::size_t at_ = 0;
  std::string name_ = "C:\\MEMORY.BAT";
};

}  // namespace pk::test
