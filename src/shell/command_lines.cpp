#include "shell/command_lines.h"

#include <algorithm>
#include <array>

#include "dos/error.h"
#include "dos/paths.h"

namespace pk::shell {

namespace {

// A blank would split the word, and a redirection or pipe character would
// change what the line does. A table: GO.BAT tests every directory's path.
constexpr std::array<bool, 256> kNeedsQuotes = [] {
  std::array<bool, 256> table{};
  for (const char c : std::string_view(" <>|")) table[static_cast<unsigned char>(c)] = true;
  return table;
}();

bool needs_quotes(std::string_view path) {
  bool found = false;
  for (const char c : path) found |= kNeedsQuotes[static_cast<unsigned char>(c)];
  return found;
}

void append_quoted_path(std::string& out, std::string_view path) {
  if (!needs_quotes(path)) {
    out += path;
    return;
  }
  out += '"';
  out += path;
  out += '"';
}

std::string in_quotes(std::string_view path) { return "\"" + std::string(path) + "\""; }

// A program's name as the first word: it would end at a slash, so one with
// a slash is quoted too, and a relative one starts with .\ so that its
// first name cannot be read as an internal command (CD\NU\LD, @ECHO\LD).
std::string program_word(std::string_view path) {
  const bool rooted = !path.empty() && (path.front() == '\\' || dos::drive_named(path) != 0);
  const std::string named = rooted ? std::string(path) : ".\\" + std::string(path);
  const std::string word = quote_path(named);
  if (word.front() == '"' || word.find('/') == std::string::npos) return word;
  return in_quotes(word);
}

}  // namespace

Scanner scanner_named(std::string_view choice) { return choice == "CHKDSK" ? Scanner::CHKDSK : Scanner::LD; }

std::string_view scanner_file(Scanner scanner) {
  return scanner == Scanner::LD ? "LD.EXE" : "CHKDSK.EXE";
}

std::string quote_path(std::string_view path) {
  if (!carries_whole(path)) {
    throw dos::DosError(dos::err::kBadFileName, "forming a command line for", std::string(path));
  }
  std::string word;
  append_quoted_path(word, path);
  return word;
}

std::string capture_dir_line() { return "CD > " + std::string(gobat::kCaptureName); }

std::string settings_probe_line(const gobat::StartDirectory& start) {
  return "IF EXIST " + quote_path(start.settings()) + " ECHO Y > " + std::string(gobat::kProbeName);
}

std::optional<std::string> scanner_probe_line(std::string_view scanner_path, Scanner scanner,
                                              std::string_view target) {
  if (!carries_whole(scanner_path) || !carries_whole(target)) return std::nullopt;
  return "IF EXIST " + quote_path(full_name(scanner_path, scanner_file(scanner))) + " ECHO Y > " +
         quote_path(target);
}

std::string erase_listing_line(const gobat::StartDirectory& start) {
  const std::string listing = quote_path(start.listing());
  return "IF EXIST " + listing + " ERASE " + listing;
}

std::string scanner_line(std::string_view scanner_path, Scanner scanner,
                         const gobat::StartDirectory& start) {
  const std::string program =
      program_word(full_name(scanner_path, scanner == Scanner::LD ? "LD" : "CHKDSK"));
  return program + (scanner == Scanner::LD ? " >> " : "/v >> ") +
         quote_path(start.listing_as_scanned());
}

std::string drive_line(std::string_view drive_and_dir) {
  return std::string(drive_and_dir.substr(0, 2));
}

std::string cd_line(std::string_view drive_and_dir) {
  std::string line;
  append_cd_line(line, drive_and_dir);
  return line;
}

void append_cd_line(std::string& out, std::string_view drive_and_dir) {
  out += "CD ";
  append_quoted_path(out, drive_and_dir.size() > 2 ? drive_and_dir.substr(2) : "");
}

std::string cd_root_line() { return "CD \\"; }

}  // namespace pk::shell
