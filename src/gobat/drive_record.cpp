#include "gobat/drive_record.h"

#include "dos/error.h"

namespace pk::gobat {

namespace {

constexpr std::string_view kComment = "; drives of the last Create/Update of GO.BAT";
// Far more than 26 drives can take: a longer file is no record of ours.
constexpr std::size_t kLargestRecord = 1024 * 1024;

bool is_control_byte(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code < 0x20 || code == 0x7F;
}

constexpr std::string_view kHexDigits = "0123456789ABCDEF";

std::string escaped(std::string_view dir) {
  std::string out;
  for (const char c : dir) {
    if (c == '\\') {
      out += "\\\\";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (is_control_byte(c)) {
      const auto code = static_cast<unsigned char>(c);
      out += "\\x";
      out += kHexDigits[code >> 4];
      out += kHexDigits[code & 0x0F];
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// The byte of two hex digits (upper case, as written) at the front of text.
char hex_byte(std::string_view text) {
  const auto high = text.size() >= 2 ? kHexDigits.find(text[0]) : std::string_view::npos;
  const auto low = text.size() >= 2 ? kHexDigits.find(text[1]) : std::string_view::npos;
  if (high == std::string_view::npos || low == std::string_view::npos) {
    throw dos::DriveTableError("the drive record holds an unknown escape");
  }
  const char byte = static_cast<char>(high * 16 + low);
  // No host directory holds a NUL: the name would end there.
  if (byte == '\0') throw dos::DriveTableError("the drive record holds a NUL");
  return byte;
}

// A host directory as the record writes it. Every control byte in it is
// escaped, so a raw one is damage: a NUL, say, would cut the name short for
// the host but not in what the jump prints, which the shell then reads as
// another directory.
std::string unescaped(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\0') throw dos::DriveTableError("the drive record holds a NUL");
    if (is_control_byte(text[i])) throw dos::DriveTableError("the drive record holds a control byte");
    if (text[i] != '\\') {
      out.push_back(text[i]);
      continue;
    }
    const char next = i + 1 < text.size() ? text[++i] : '\0';
    if (next == '\\') {
      out.push_back('\\');
    } else if (next == 'r') {
      out.push_back('\r');
    } else if (next == 'n') {
      out.push_back('\n');
    } else if (next == 'x') {
      out.push_back(hex_byte(text.substr(i + 1)));
      i += 2;
    } else {
      throw dos::DriveTableError("the drive record holds an unknown escape");
    }
  }
  return out;
}

}  // namespace

std::string drive_record_text(const dos::DriveTable& table) {
  std::string text = std::string(kComment) + "\r\n";
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    if (!table.has(letter)) continue;
    text += letter;
    text += '=' + escaped(table.root(letter)) + "\r\n";
  }
  return text;
}

dos::DriveTable parse_drive_record(std::string_view text) {
  dos::DriveTable table;
  bool any = false;
  while (!text.empty()) {
    const auto feed = text.find('\n');
    std::string_view line = text.substr(0, feed);
    text.remove_prefix(feed == std::string_view::npos ? text.size() : feed + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty() || line.front() == ';') continue;
    const char letter = line.front();
    if (line.size() < 3 || line[1] != '=' || !((letter >= 'A' && letter <= 'Z'))) {
      throw dos::DriveTableError("the drive record holds a line that is not LETTER=DIRECTORY");
    }
    const std::string dir = unescaped(line.substr(2));
    if (dir.front() != '/') throw dos::DriveTableError("the drive record holds a directory that is not absolute");
    if (table.has(letter)) throw dos::DriveTableError("the drive record gives a drive twice");
    table.set(letter, dir);
    any = true;
  }
  if (!any) throw dos::DriveTableError("the drive record holds no drive");
  return table;
}

void write_drive_record(const dos::Dos& dos, std::string_view dos_path) {
  const auto file = dos.open_replace(dos_path);
  file->write(drive_record_text(dos.drives()));
  file->close();
}

std::optional<dos::DosError> renew_drive_record(dos::Dos& dos, std::string_view dos_path) {
  try {
    write_drive_record(dos, dos_path);
    return std::nullopt;
  } catch (const dos::DosError& error) {
    try {
      dos.remove_every_spelling(dos_path);
    } catch (const dos::DosError&) {
    }
    return error;
  }
}

std::optional<dos::DriveTable> read_drive_record(const dos::Dos& dos, std::string_view dos_path) {
  if (!dos.is_plain_file(dos_path)) return std::nullopt;
  const auto file = dos.open_read(dos_path);
  std::string text;
  char chunk[4096];
  while (const std::size_t got = file->read(chunk, sizeof chunk)) {
    text.append(chunk, got);
    if (text.size() > kLargestRecord) throw dos::DriveTableError("the drive record is too large");
  }
  return parse_drive_record(text);
}

}  // namespace pk::gobat
