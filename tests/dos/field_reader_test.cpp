/*
 * Writes chosen bytes to a host file, reads them back through the field reader and compares the
 * fields, up to the input-past-end error. Most cases go through fields_of, which makes the file
 * and reads until the reader throws. Tests that must look between reads, at at_end, field_cut or
 * read_line, keep their own ByteFile and reader, with the file declared first so that it outlives
 * the reader. Long inputs place field and line ends around 64 KiB offsets, and short ones step
 * them byte by byte.
 */
#include "dos/field_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dos/error.h"
#include "support/test_context.h"

namespace pk::settings {
namespace {

// One file with the given bytes, opened for the reader.
class ByteFile {
 public:
  explicit ByteFile(std::string_view bytes) {
    const auto path = dir_.path() / "FILE.TXT";
    test::write_host_file(path, bytes);
    const int fd = ::open(path.c_str(), O_RDONLY);
    // A constructor cannot use ASSERT, which returns a value-less result from a void function, so
    // a failed open throws.
    if (fd < 0) throw std::runtime_error("open failed");
    file_ = std::make_unique<dos::InputFile>(fd, "C:\\FILE.TXT");
  }
  dos::InputFile& file() { return *file_; }

 private:
  // Members are destroyed in reverse order, so the open file goes before the directory that holds
  // it.
  test::TempDir dir_;
  std::unique_ptr<dos::InputFile> file_;
};

// Every field up to the first read past the end.
std::vector<std::string> fields_of(std::string_view bytes) {
  ByteFile file(bytes);
  dos::FieldReader reader(file.file());
  std::vector<std::string> fields;
  for (;;) {
    // The marker shows whether a failed read touched its target: a reader that cleared the string
    // before noticing the end would leave it empty. The loop has no other way out than the
    // exception.
    std::string field = "<untouched>";
    try {
      reader.read_field(field);
    } catch (const dos::DosError& error) {
      EXPECT_EQ(error.number(), dos::err::kInputPastEnd);
      EXPECT_EQ(field, "<untouched>");
      return fields;
    }
    fields.push_back(field);
  }
}

struct FieldCase {
  const char* what;
  std::string bytes;
  std::vector<std::string> fields;
};

class FieldRules : public ::testing::TestWithParam<FieldCase> {};

TEST_P(FieldRules, ReadsTheFieldsThenRaisesInputPastEnd) {
  EXPECT_EQ(fields_of(GetParam().bytes), GetParam().fields) << GetParam().what;
}

using namespace std::string_literals;

// A comma as the last byte adds no empty field, so "A," gives one field while "A,,B" gives three.
// Some literals are split after \x1a because the C and D that follow would be read as more hex
// digits. The last case needs the s suffix, since a plain literal would stop at its NUL.
INSTANTIATE_TEST_SUITE_P(
    Table, FieldRules,
    ::testing::Values(
        FieldCase{"three lines with CR LF", "LD\r\nC:\\NU\r\nCDF\r\n", {"LD", "C:\\NU", "CDF"}},
        FieldCase{"empty file", "", {}},
        FieldCase{"leading blanks and tabs skipped, trailing blanks removed",
                  " \t LD   \r\n", {"LD"}},
        FieldCase{"inner blanks, tabs and case kept", "a\tB c\r\n", {"a\tB c"}},
        FieldCase{"trailing tab kept", "A\t\r\n", {"A\t"}},
        FieldCase{"comma ends a field", "C:\\NU,OLD\r\nX", {"C:\\NU", "OLD", "X"}},
        FieldCase{"empty fields between commas", "A,,B", {"A", "", "B"}},
        FieldCase{"comma at the end of the file", "A,", {"A"}},
        FieldCase{"quoted field keeps its comma and blanks", "\" A,B \"\r\nC", {" A,B ", "C"}},
        FieldCase{"quoted field then blanks and a comma", "\"A\"  ,C\r\n", {"A", "C"}},
        FieldCase{"text after a closing quote is the next field", "\"AB\"CD\r\n", {"AB", "CD"}},
        FieldCase{"quote without its end runs to the end", "\"A, B", {"A, B"}},
        FieldCase{"quote not at the start is text", "A\"B,C", {"A\"B", "C"}},
        FieldCase{"lone line feeds dropped", "AB\nCD\r\n\nEF\n", {"ABCD", "EF"}},
        FieldCase{"line feed dropped inside quotes", "\"A\nB\"", {"AB"}},
        FieldCase{"lone carriage return ends the line", "A\rB", {"A", "B"}},
        FieldCase{"empty lines are empty fields", "\r\n\r\nX\r\n\r\n", {"", "", "X", ""}},
        FieldCase{"line of blanks is an empty field", "   \r\nX", {"", "X"}},
        FieldCase{"missing last line end", "LD\r\nCDF", {"LD", "CDF"}},
        FieldCase{"Ctrl-Z ends the file", "LD\r\n\x1aJUNK\r\n", {"LD"}},
        FieldCase{"Ctrl-Z ends a field", "AB\x1a" "CD", {"AB"}},
        FieldCase{"Ctrl-Z inside quotes ends the file", "\"AB\x1a" "CD\"", {"AB"}},
        FieldCase{"only Ctrl-Z", "\x1a", {}},
        FieldCase{"only blanks and line feeds", " \t\n ", {}},
        FieldCase{"NUL and high bytes are text", "A\0B\x81\r\n"s, {"A\0B\x81"s}}));

TEST(FieldReader, AtEndLooksOnlyAtTheBytes) {
  struct Case {
    std::string bytes;
    bool at_end_after_one_field;
  };
  // After X, a leftover blank or line feed still counts as not at the end, although a read there
  // would find no field. So a false at_end does not promise that the next read succeeds. Ctrl-Z
  // does count as the end.
  for (const Case& c : {Case{"X\r\n", true}, Case{"X\r\n\x1aY", true}, Case{"X", true},
                        Case{"X\r\n ", false}, Case{"X\r\n\n", false}, Case{"X,Y", false}}) {
    ByteFile file(c.bytes);
    dos::FieldReader reader(file.file());
    EXPECT_FALSE(reader.at_end());
    std::string field;
    reader.read_field(field);
    EXPECT_EQ(field, "X");
    EXPECT_EQ(reader.at_end(), c.at_end_after_one_field) << c.bytes;
  }
}

TEST(FieldReader, EmptyFileIsAtEndAndKeepsTheTargetOnARead) {
  ByteFile file("");
  dos::FieldReader reader(file.file());
  EXPECT_TRUE(reader.at_end());
  std::string target = "kept";
  try {
    reader.read_field(target);
    FAIL() << "no error";
  } catch (const dos::DosError& error) {
    EXPECT_EQ(error.number(), dos::err::kInputPastEnd);
    EXPECT_EQ(error.path(), "C:\\FILE.TXT");
  }
  EXPECT_EQ(target, "kept");
  // The end is lasting: a second read raises the error again.
  EXPECT_THROW(reader.read_field(target), dos::DosError);
}

// Fields and line ends that straddle the reader's buffer, whatever its size.
TEST(FieldReader, FieldsOfAnyLengthAndLineEndsAcrossBufferEdges) {
  // The first three lengths end just below, at and just above 64 KiB, and 200000 runs past three
  // times that.
  for (std::size_t length : {65535u, 65536u, 65537u, 200000u}) {
    const std::string longest(length, 'A');
    EXPECT_EQ(fields_of(longest + "  \r\nB\r\n"), (std::vector<std::string>{longest, "B"}))
        << length;
    EXPECT_EQ(fields_of("\"" + longest + "\",B"), (std::vector<std::string>{longest, "B"}))
        << length;
  }
  // With 65535 bytes in front, the Z run puts its carriage return at offset 65535 and its line
  // feed at 65536. The blank run needs 65534 for the same split, as X takes a byte.
  for (std::size_t before : {65534u, 65535u, 65536u}) {
    const std::string padding(before, ' ');
    // Blanks to skip up to the edge, then a field; the CR LF pair split by it.
    EXPECT_EQ(fields_of(padding + "X\r\nY"), (std::vector<std::string>{"X", "Y"})) << before;
    EXPECT_EQ(fields_of(std::string(before, 'Z') + "\r\n\r\n"),
              (std::vector<std::string>{std::string(before, 'Z'), ""}))
        << before;
  }
}

// With a limit of 8, each run of 300000 H comes back as 8, and the rest is skipped up to its comma
// or closing quote, so NEXT and LAST still follow. The cut mark belongs to the latest read only.
TEST(FieldReader, ALongestFieldKeepsItsStartAndSaysSo) {
  const std::string huge(300000, 'H');
  ByteFile file("SHORT\r\n" + huge + ",NEXT\r\n\"" + huge + "\"\r\nLAST  \r\n");
  dos::FieldReader reader(file.file(), 8);
  std::string field;
  const std::pair<std::string, bool> expected[] = {
      {"SHORT", false}, {"HHHHHHHH", true}, {"NEXT", false}, {"HHHHHHHH", true}, {"LAST", false}};
  for (const auto& [text, cut] : expected) {
    reader.read_field(field);
    EXPECT_EQ(field, text);
    EXPECT_EQ(reader.field_cut(), cut) << text;
    // The same string serves every read, so collecting a whole field and then shortening it would
    // leave the large buffer behind.
    EXPECT_LE(field.capacity(), 64u) << "a cut field must not hold the whole of it";
  }
  EXPECT_TRUE(reader.at_end());
}

TEST(FieldReader, ALineIsReadWholeCommasAndQuotesIncluded) {
  ByteFile file(" \tC:\\A,B \"Q\"  \r\nNEXT,FIELD\nLAST\x1a");
  dos::FieldReader reader(file.file());
  std::string line;
  reader.read_line(line);
  EXPECT_EQ(line, "C:\\A,B \"Q\"");
  reader.read_line(line);
  // A lone line feed ends a line here, whereas read_field drops it and joins both sides.
  EXPECT_EQ(line, "NEXT,FIELD");
  reader.read_line(line);
  EXPECT_EQ(line, "LAST");
  EXPECT_TRUE(reader.at_end());
  EXPECT_THROW(reader.read_line(line), dos::DosError);
  EXPECT_EQ(line, "LAST");
}

TEST(FieldReader, ManyLinesReadInOrder) {
  std::string bytes;
  constexpr int kLines = 300000;
  for (int i = 0; i < kLines; ++i) bytes += "C:\\DIR" + std::to_string(i) + "\r\n";
  ByteFile file(bytes);
  dos::FieldReader reader(file.file());
  std::string field;
  int line = 0;
  while (!reader.at_end()) {
    reader.read_field(field);
    // ASSERT stops at the first wrong line instead of reporting each later one as well.
    ASSERT_EQ(field, "C:\\DIR" + std::to_string(line)) << line;
    ++line;
  }
  EXPECT_EQ(line, kLines);
}

}  // namespace
}  // namespace pk::settings

namespace pk::settings {
namespace {

// The reader looks at many bytes at once; every end of a field must be
// found wherever it falls among them, in plain and quoted fields and lines.
TEST(FieldReaderRuns, FindsEachEndAtEveryOffset) {
  // Lengths 0 to 39 put the end at each position of a group of 8, 16 or 32 bytes, and beyond it.
  for (std::size_t length = 0; length < 40; ++length) {
    const std::string text(length, 'x');
    const std::string tag = "length " + std::to_string(length);
    EXPECT_EQ(fields_of(text + ",y\r\n"), (std::vector<std::string>{text, "y"})) << tag;
    EXPECT_EQ(fields_of(text + "\r\nz"), (std::vector<std::string>{text, "z"})) << tag;
    EXPECT_EQ(fields_of("\"" + text + ",\"\r\nz"), (std::vector<std::string>{text + ",", "z"})) << tag;
    // With length 0, Ctrl-Z is the first byte and there is no field, while a comma or line end in
    // that place still gives an empty one.
    const std::vector<std::string> before_end = length > 0 ? std::vector<std::string>{text} : std::vector<std::string>{};
    EXPECT_EQ(fields_of(text + "\x1A" + "after"), before_end) << tag;
    // A lone line feed inside a field is dropped.
    EXPECT_EQ(fields_of(text + "\n" + text + "\r\n"), (std::vector<std::string>{text + text})) << tag;
  }
}

}  // namespace
}  // namespace pk::settings
