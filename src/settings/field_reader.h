#pragma once
// The field reader: how the program reads every text file of its own (the
// settings file, the listing, the probe files), one field at a time.

#include <string>

#include "dos/files.h"

namespace pk::settings {

class FieldReader {
 public:
  explicit FieldReader(dos::InputFile& file);

  // True when no byte is left or the next one is Ctrl-Z.
  bool at_end();
  // Reads the next field into target. Nothing left: DosError 62 ("Input
  // past end of file"), and target keeps its value.
  void read_field(std::string& target);
};

}  // namespace pk::settings
