#include "dos/field_reader.h"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dos/error.h"

namespace pk::dos {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kCtrlZ = 26;
constexpr char kQuote = '"';

// Bytes that stop the plain copy of a field's text: its possible ends and
// the line feed that is dropped. At most four of them, a byte repeated
// where there are fewer.
struct Stops {
  char bytes[4];
  bool has(char c) const { return c == bytes[0] || c == bytes[1] || c == bytes[2] || c == bytes[3]; }
};

constexpr Stops kUnquotedStops{{',', '\r', '\n', kCtrlZ}};
constexpr Stops kQuotedStops{{kQuote, '\n', kCtrlZ, kCtrlZ}};
constexpr Stops kLineStops{{'\r', '\n', kCtrlZ, kCtrlZ}};

// The length of the run of bytes from text that holds no stop: sixteen
// bytes a step where the processor compares them at once, then byte by byte.
std::size_t plain_run(const char* text, std::size_t size, const Stops& stops) {
  std::size_t at = 0;
#if defined(__SSE2__)
  const __m128i s0 = _mm_set1_epi8(stops.bytes[0]);
  const __m128i s1 = _mm_set1_epi8(stops.bytes[1]);
  const __m128i s2 = _mm_set1_epi8(stops.bytes[2]);
  const __m128i s3 = _mm_set1_epi8(stops.bytes[3]);
  for (; at + 16 <= size; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, s0), _mm_cmpeq_epi8(v, s1)),
                                      _mm_or_si128(_mm_cmpeq_epi8(v, s2), _mm_cmpeq_epi8(v, s3)));
    if (const int mask = _mm_movemask_epi8(hits)) return at + static_cast<std::size_t>(__builtin_ctz(mask));
  }
#endif
  while (at < size && !stops.has(text[at])) ++at;
  return at;
}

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
    pos_ += plain_run(buffer_.get() + pos_, len_ - pos_, kLineStops);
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
    pos_ += plain_run(buffer_.get() + pos_, len_ - pos_, kUnquotedStops);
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
    pos_ += plain_run(buffer_.get() + pos_, len_ - pos_, kQuotedStops);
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
