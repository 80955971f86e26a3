#include "dos/field_reader.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "dos/error.h"

namespace pk::dos {

namespace {

constexpr std::size_t kBufferSize = 64 * 1024;
constexpr char kQuote = '"';

// Bytes that stop the plain copy of a field's text: its possible ends and
// the line feed that is dropped. At most four of them, a byte repeated
// where there are fewer. (The text input ends the text at a Ctrl-Z.)
struct Stops {
  char bytes[4];
  bool has(char c) const { return c == bytes[0] || c == bytes[1] || c == bytes[2] || c == bytes[3]; }
};

constexpr Stops kUnquotedStops{{',', '\r', '\n', '\n'}};
constexpr Stops kQuotedStops{{kQuote, '\n', '\n', '\n'}};
constexpr Stops kLineStops{{'\r', '\n', '\n', '\n'}};

// The length of the run of bytes from the start of text that holds no stop:
// sixteen bytes a step where the processor compares them at once, then byte
// by byte.
std::size_t plain_run(std::string_view text, const Stops& stops) {
  std::size_t at = 0;
  const std::size_t size = text.size();
#if defined(__SSE2__)
  const __m128i s0 = _mm_set1_epi8(stops.bytes[0]);
  const __m128i s1 = _mm_set1_epi8(stops.bytes[1]);
  const __m128i s2 = _mm_set1_epi8(stops.bytes[2]);
  const __m128i s3 = _mm_set1_epi8(stops.bytes[3]);
  for (; at + 16 <= size; at += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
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

FieldReader::FieldReader(TextSource& file, std::size_t longest_field)
    : input_(file, kBufferSize), longest_(longest_field) {}

bool FieldReader::keep_waiting(std::size_t count) {
  const std::string_view run = input_.waiting();
  const std::size_t room = longest_ - field_.size();
  if (count > room) cut_ = true;
  field_.append(run.data(), std::min(count, room));
  input_.advance(count);
  return count < run.size();
}

bool FieldReader::at_end() { return !more(); }

void FieldReader::skip_blanks() {
  while (more() && (is_blank_or_tab(input_.peek()) || input_.peek() == '\n')) input_.advance(1);
}

void FieldReader::read_field(std::string& target) {
  skip_blanks();
  if (!more()) throw dos::DosError(dos::err::kInputPastEnd, "reading", input_.source().dos_path());
  field_.clear();
  cut_ = false;
  if (input_.peek() == kQuote) {
    input_.advance(1);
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
  while (more() && is_blank_or_tab(input_.peek())) input_.advance(1);
  if (!more()) throw dos::DosError(dos::err::kInputPastEnd, "reading", input_.source().dos_path());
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
    if (!keep_waiting(plain_run(input_.waiting(), kLineStops))) continue;
    if (input_.peek() == '\r') {
      take_line_end();
    } else if (input_.peek() == '\n') {
      input_.advance(1);
    }
    return;
  }
}

void FieldReader::read_unquoted() {
  while (more()) {
    if (!keep_waiting(plain_run(input_.waiting(), kUnquotedStops))) continue;
    switch (input_.peek()) {
      case '\n':
        input_.advance(1);
        break;
      case ',':
        input_.advance(1);
        return;
      default:  // '\r'
        take_line_end();
        return;
    }
  }
}

void FieldReader::read_quoted() {
  while (more()) {
    if (!keep_waiting(plain_run(input_.waiting(), kQuotedStops))) continue;
    if (input_.peek() == '\n') {
      input_.advance(1);
    } else if (input_.peek() == kQuote) {
      input_.advance(1);
      return;
    }
  }
}

// At a carriage return: it and a line feed right after it.
void FieldReader::take_line_end() {
  input_.advance(1);
  if (more() && input_.peek() == '\n') input_.advance(1);
}

// After a quoted field: the comma or line end that closes it, if one is next.
void FieldReader::take_delimiter() {
  if (!more()) return;
  if (input_.peek() == ',') {
    input_.advance(1);
  } else if (input_.peek() == '\r') {
    take_line_end();
  }
}

}  // namespace pk::dos
