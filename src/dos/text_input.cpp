/*
 * Reads a source one buffer at a time and keeps the offset of the buffer's first byte across
 * refills; an empty read or a Ctrl-Z ends the text until restart().
 */
#include "dos/text_input.h"

#include <cstring>

namespace pk::dos {

namespace {

constexpr char kCtrlZ = 26;

}  // namespace

TextInput::TextInput(TextSource& source, std::size_t buffer_size)
    : source_(source), size_(buffer_size), buffer_(std::make_unique<char[]>(buffer_size)) {}

bool TextInput::refill() {
  start_ += len_;
  pos_ = len_ = 0;
  if (ended_) return false;
  len_ = source_.read(buffer_.get(), size_);
  // A Ctrl-Z at index 5 leaves five bytes to hand on; at index 0 it leaves none, and the refill
  // reports the end at once.
  if (const void* stop = std::memchr(buffer_.get(), kCtrlZ, len_)) {
    len_ = static_cast<std::size_t>(static_cast<const char*>(stop) - buffer_.get());
    ended_ = true;  // a Ctrl-Z ends the text; the source is read no more
  }
  if (len_ == 0) ended_ = true;
  return len_ > 0;
}

void TextInput::restart(std::uint64_t offset) {
  start_ = offset;
  pos_ = len_ = 0;
  ended_ = false;
}

}  // namespace pk::dos
