#include "dos/field_reader.h"

#include <algorithm>
#include <array>

#include "dos/error.h"

namespace pk::dos {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;
constexpr char kQuote = '"';

// Bytes that stop the plain copy of a field's text: its possible ends and
// the line feed that is dropped.
using StopTable = std::array<bool, 256>;

constexpr StopTable stop_table(std::initializer_list<char> stops) {
  StopTable table{};
  for (char c : stops) table[static_cast<unsigned char>(c)] = true;
  return table;
}

constexpr StopTable kUnquotedStops = stop_table({',', '\r', '\n', kCtrlZ});
constexpr StopTable kQuotedStops = stop_table({kQuote, '\n', kCtrlZ});
constexpr StopTable kLineStops = stop_table({'\r', '\n', kCtrlZ});

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }

}  // namespace

FieldReader::FieldReader(dos::InputFile& file, std::size_t longest_field)
    : file_(file), buffer_(std::make_unique<char[]>(kBufferSize)), longest_(longest_field) {}

// Adds the bytes from start to pos_ to the field, as far as it may grow.
void FieldReader::keep(std::size_t start) {
  const std::size_t room = longest_ - field_.size();
  const std::size_t count = pos_ - start;
  if (count > room) cut_ = true;
  field_.append(buffer_.get() + start, std::min(count, room));
}

bool FieldReader::more() {
  if (pos_ == len_) {
    if (ended_) return false;
    len_ = file_.read(buffer_.get(), kBufferSize);
    pos_ = 0;
    if (len_ == 0) {
      ended_ = true;
      return false;
    }
  }
  if (buffer_[pos_] == kCtrlZ) {
    ended_ = true;
    pos_ = len_ = 0;
    return false;
  }
  return true;
}

bool FieldReader::at_end() { return !more(); }

void FieldReader::skip_blanks() {
  while (more() && (is_blank_or_tab(buffer_[pos_]) || buffer_[pos_] == '\n')) ++pos_;
}

void FieldReader::read_field(std::string& target) {
  skip_blanks();
  if (!more()) throw dos::DosError(dos::err::kInputPastEnd, "reading", file_.dos_path());
  field_.clear();
  cut_ = false;
  if (buffer_[pos_] == kQuote) {
    ++pos_;
    read_quoted();
    skip_blanks();
    take_delimiter();
  } else {
    read_unquoted();
    field_.erase(field_.find_last_not_of(' ') + 1);
  }
  target.swap(field_);
}

void FieldReader::read_line(std::string& target) {
  while (more() && is_blank_or_tab(buffer_[pos_])) ++pos_;
  if (!more()) throw dos::DosError(dos::err::kInputPastEnd, "reading", file_.dos_path());
  field_.clear();
  cut_ = false;
  read_to_line_end();
  field_.erase(field_.find_last_not_of(' ') + 1);
  target.swap(field_);
}

// A line ends at a carriage return (with the line feed after it) or at a
// line feed of its own.
void FieldReader::read_to_line_end() {
  while (more()) {
    const std::size_t start = pos_;
    while (pos_ < len_ && !kLineStops[static_cast<unsigned char>(buffer_[pos_])]) ++pos_;
    keep(start);
    if (pos_ == len_) continue;
    if (buffer_[pos_] == '\r') {
      take_line_end();
    } else if (buffer_[pos_] == '\n') {
      ++pos_;
    }
    return;
  }
}

void FieldReader::read_unquoted() {
  while (more()) {
    const std::size_t start = pos_;
    while (pos_ < len_ && !kUnquotedStops[static_cast<unsigned char>(buffer_[pos_])]) ++pos_;
    keep(start);
    if (pos_ == len_) continue;
    switch (buffer_[pos_]) {
      case '\n':
        ++pos_;
        break;
      case ',':
        ++pos_;
        return;
      case '\r':
        take_line_end();
        return;
      default:  // Ctrl-Z: more() ends the file
        break;
    }
  }
}

void FieldReader::read_quoted() {
  while (more()) {
    const std::size_t start = pos_;
    while (pos_ < len_ && !kQuotedStops[static_cast<unsigned char>(buffer_[pos_])]) ++pos_;
    keep(start);
    if (pos_ == len_) continue;
    if (buffer_[pos_] == '\n') {
      ++pos_;
    } else if (buffer_[pos_] == kQuote) {
      ++pos_;
      return;
    }
  }
}

// At a carriage return: it and a line feed right after it.
void FieldReader::take_line_end() {
  ++pos_;
  if (more() && buffer_[pos_] == '\n') ++pos_;
}

// After a quoted field: the comma or line end that closes it, if one is next.
void FieldReader::take_delimiter() {
  if (!more()) return;
  if (buffer_[pos_] == ',') {
    ++pos_;
  } else if (buffer_[pos_] == '\r') {
    take_line_end();
  }
}

}  // namespace pk::dos
