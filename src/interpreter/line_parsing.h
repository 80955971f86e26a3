#pragma once
// Command lines taken apart, as pure functions: redirections, the command's
// name, words, and batch parameters.

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pk::dos {

// The longest command line that the interpreter runs, in bytes, after %0-%9
// are replaced: far more than DOS's own 127, since a line may hold two host
// paths of 4,096 bytes and more, and small enough that a line which grows
// through its own parameters stops soon.
inline constexpr std::size_t kLongestLine = 16 * 1024;

// A line with its redirections taken out. The text around them stays as it
// was, blanks included ("ECHO Y > X" leaves "ECHO Y ").
struct Redirections {
  std::string command;
  std::string input;   // "<": empty when none
  std::string output;  // ">" or ">>": empty when none
  bool append = false;
};
Redirections parse_redirections(std::string_view line);

// The first word of a command line and what follows it. The name ends at a
// blank, a tab, a slash or a redirection sign; a name in double quotes may
// hold blanks (the quotes are not part of it). The tail keeps the character
// that ended the name ("CHKDSK/v" gives "CHKDSK" and "/v").
//
// A slash goes on with the name instead when the name so far is a path
// (it holds a drive, a backslash or a slash, or is empty: the root) that
// is_directory accepts: then it separates names, as in a path, so
// "C:/NU/LD" is one name while "CHKDSK/v" and "C:\NU\LD/v" stay a name and
// a switch.
struct CommandName {
  std::string name;
  std::string tail;
};
using DirectoryTest = std::function<bool(std::string_view dos_path)>;
CommandName split_command(std::string_view line, const DirectoryTest& is_directory = {});

// The first word of a text, removed from it: words are separated by blanks
// and tabs, and a double-quoted stretch is part of a word, blanks and all.
// keep_quotes leaves the quotes in the word.
std::string take_word(std::string_view& text, bool keep_quotes = false);
std::vector<std::string> split_words(std::string_view text, bool keep_quotes = false);

// The "a==b" of an IF, taken from the front of a text: the two words as
// written (double quotes kept), blanks allowed around "==". Nothing when
// the text does not start with such a comparison.
struct Comparison {
  std::string left;
  std::string right;
};
std::optional<Comparison> take_comparison(std::string_view& text);

// %0-%9 replaced by the parameters (a missing one by nothing), %% by %.
// Nothing when the result would be longer than longest bytes.
std::optional<std::string> expand_parameters(std::string_view line, const std::array<std::string, 10>& parameters,
                                             std::size_t longest = kLongestLine);

}  // namespace pk::dos
