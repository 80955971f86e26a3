#pragma once
// The field reader: how the program reads every text file of its own (the
// settings file, the listing, the probe files), one field at a time.
//
// Blanks and tabs before a field are skipped. A field that begins with a
// double quote runs to the next double quote (a comma inside it is kept);
// blanks after the closing quote are skipped and one comma or line end that
// follows is taken as the field's end. Any other field runs to the next comma
// or carriage return and loses its trailing blanks. A line feed right after a
// carriage return belongs to it; any other line feed is dropped. An empty line
// is an empty field. The file ends at its last byte or its first Ctrl-Z.
//
// The file is read through one buffered text input, so a field of any length
// and a file of any size cost a read call per buffer, not per byte. A reader may be given
// the longest field it keeps: the rest of a longer field is read past and
// dropped, so that memory stays bounded whatever the file holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dos/text_input.h"

namespace pk::dos {

class FieldReader {
 public:
  static constexpr std::size_t kWhole = static_cast<std::size_t>(-1);
  // Enough for any value of the program's own files: a host path runs to
  // 4,096 bytes.
  static constexpr std::size_t kLongestValue = 8192;

  explicit FieldReader(TextSource& file, std::size_t longest_field = kWhole);

  // True when no byte is left or the next one is Ctrl-Z. Only the bytes are
  // looked at: after a trailing run of blanks, tabs or lone line feeds this
  // is still false, and the next read_field, finding no field before the
  // end, raises 62.
  bool at_end();
  // Reads the next field into target. Nothing left: DosError 62 ("Input
  // past end of file"), and target keeps its value. On any error target
  // keeps its value.
  void read_field(std::string& target);
  // Reads the rest of the line, commas and quotes included, without the
  // blanks and tabs at its start and the blanks at its end; the line end is
  // consumed. Nothing left: DosError 62, and target keeps its value.
  void read_line(std::string& target);
  // True when the field last read was longer than the longest kept, and so
  // holds only its first longest_field bytes.
  bool field_cut() const { return cut_; }
  // How many bytes of the file lie before the next one to be read.
  std::uint64_t offset() const { return input_.offset(); }

 private:
  bool more() { return input_.more(); }
  void skip_blanks();
  void read_unquoted();
  void read_to_line_end();
  void read_quoted();
  void take_line_end();
  void take_delimiter();
  // Takes the first count bytes waiting into the field, as far as it may
  // grow; false when they were all that the buffer held.
  bool keep_waiting(std::size_t count);

  TextInput input_;
  std::size_t longest_;
  bool cut_ = false;
  std::string field_;  // the field being read; swapped into the target
};

}  // namespace pk::dos
