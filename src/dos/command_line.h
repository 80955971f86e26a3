#pragma once
// Command lines taken apart, as pure functions: redirections, the command's
// name, words, and batch parameters.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pk::dos {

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
struct CommandName {
  std::string name;
  std::string tail;
};
CommandName split_command(std::string_view line);

// Blanks and tabs at both ends removed.
std::string_view trim(std::string_view text);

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
std::string expand_parameters(std::string_view line, const std::array<std::string, 10>& parameters);

}  // namespace pk::dos
