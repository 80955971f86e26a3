#pragma once
// Text read through one buffer, a chunk at a time: what the field reader
// and the batch-file reader stand on. The text ends at its last byte or at
// its first Ctrl-Z; nothing after a Ctrl-Z is ever handed on.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace pk::dos {

// Where text comes from: a DOS file, or bytes held in memory.
class TextSource {
 public:
  virtual ~TextSource() = default;
  // Up to n bytes into buf; 0 at the end. Failures throw DosError.
  virtual std::size_t read(char* buf, std::size_t n) = 0;
  // The DOS path that errors name.
  virtual const std::string& dos_path() const = 0;
};

class TextInput {
 public:
  TextInput(TextSource& source, std::size_t buffer_size);

  // True when a byte is waiting, the buffer refilled from the source as
  // needed; false at the end of the text, for good.
  bool more() { return pos_ < len_ || refill(); }
  // The byte waiting; only after more() said true.
  char peek() const { return buffer_[pos_]; }
  // The bytes waiting in the buffer (none of them a Ctrl-Z); empty until
  // more() refills it.
  std::string_view waiting() const { return {buffer_.get() + pos_, len_ - pos_}; }
  // Takes count of the bytes waiting.
  void advance(std::size_t count) { pos_ += count; }
  // The offset in the source of the byte waiting.
  std::uint64_t offset() const { return start_ + pos_; }
  // Drops what is buffered: the next byte read is the source's next one,
  // which lies at that offset (the source was rewound or moved there).
  void restart(std::uint64_t offset);

  TextSource& source() const { return source_; }

 private:
  bool refill();

  TextSource& source_;
  std::size_t size_;
  std::unique_ptr<char[]> buffer_;
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  std::uint64_t start_ = 0;  // the source offset of buffer_[0]
  bool ended_ = false;
};

}  // namespace pk::dos
