// The buffered text input: what comes through it over a source that hands
// out its bytes in pieces of any size, where a Ctrl-Z ends the text, how
// often the source is read, and the offsets it tells.

#include "dos/text_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "interpreter/memory_batch.h"

namespace pk::dos {
namespace {

using test::MemoryBatch;

// Everything the input hands on, a run of waiting bytes at a time.
std::string read_all(TextInput& input) {
  std::string out;
  while (input.more()) {
    const std::string_view run = input.waiting();
    EXPECT_FALSE(run.empty());
    EXPECT_EQ(run.find('\x1a'), std::string_view::npos);
    out += run;
    input.advance(run.size());
  }
  return out;
}

struct TextCase {
  std::string text;
  std::string read;
};

TEST(TextInput, HandsOnTheTextUpToItsFirstCtrlZWhateverTheBufferAndPieces) {
  const std::string long_text(70000, 'x');
  const std::vector<TextCase> cases = {
      {"", ""},
      {"abc", "abc"},
      {"\x1a", ""},
      {"\x1a" "after", ""},
      {"line\r\n\x1a" "after\x1a" "more", "line\r\n"},
      {"ab\x1a", "ab"},
      {long_text + "\x1a" "tail", long_text},
      {long_text, long_text},
      {std::string("nul\0byte", 8), std::string("nul\0byte", 8)},
  };
  for (const std::size_t buffer : {1UL, 3UL, 16UL, 65536UL}) {
    for (const std::size_t piece : {1UL, 2UL, 5UL, SIZE_MAX}) {
      for (const TextCase& c : cases) {
        MemoryBatch source(c.text, piece);
        TextInput input(source, buffer);
        EXPECT_EQ(read_all(input), c.read) << "buffer " << buffer << " piece " << piece << " text size " << c.text.size();
        EXPECT_FALSE(input.more());
      }
    }
  }
}

TEST(TextInput, ReadsAChunkAtATimeAndNothingPastACtrlZ) {
  const std::string text = std::string(100000, 'a') + "\x1a" + std::string(100000, 'b');
  MemoryBatch source(text);
  TextInput input(source, 4096);
  EXPECT_EQ(read_all(input).size(), 100000U);
  EXPECT_LE(source.reads, 100000 / 4096 + 2);
  EXPECT_LT(source.position(), 100000U + 4096);
  const int reads = source.reads;
  EXPECT_FALSE(input.more());  // the end is for good: the source is not asked again
  EXPECT_EQ(source.reads, reads);
}

TEST(TextInput, EndsForGoodAtTheSourcesEnd) {
  MemoryBatch source("ab");
  TextInput input(source, 16);
  EXPECT_EQ(read_all(input), "ab");
  const int reads = source.reads;
  EXPECT_FALSE(input.more());
  EXPECT_FALSE(input.more());
  EXPECT_EQ(source.reads, reads);
}

TEST(TextInput, TellsTheSourceOffsetOfTheByteWaitingAcrossRefills) {
  MemoryBatch source("0123456789", 3);
  TextInput input(source, 4);
  for (std::uint64_t at = 0; at < 10; ++at) {
    ASSERT_TRUE(input.more());
    EXPECT_EQ(input.offset(), at);
    EXPECT_EQ(input.peek(), static_cast<char>('0' + at));
    input.advance(1);
  }
  EXPECT_FALSE(input.more());
  EXPECT_EQ(input.offset(), 10U);
}

TEST(TextInput, RestartsAtAnOffsetOnceTheSourceMovedThere) {
  MemoryBatch source("0123456789\x1a" "xyz");
  TextInput input(source, 4);
  EXPECT_EQ(read_all(input), "0123456789");
  source.seek(6);
  input.restart(6);  // after a Ctrl-Z too, reading goes on
  ASSERT_TRUE(input.more());
  EXPECT_EQ(input.offset(), 6U);
  EXPECT_EQ(read_all(input), "6789");
  source.seek(0);
  input.restart(0);
  EXPECT_EQ(read_all(input), "0123456789");
}

}  // namespace
}  // namespace pk::dos
