/*
 * Cuts command lines into names, words, redirections, comparisons and batch parameters, working on
 * text alone except for a directory test that the caller hands in. Most functions share
 * take_until, which reads up to a stop character outside double quotes and moves the caller's view
 * past what it read. The functions that take a view by reference can therefore be called one after
 * another on the same line. Unclosed quotes are no error: the quoted part runs to the end of the
 * text.
 */
#include "interpreter/line_parsing.h"

#include <algorithm>

namespace pk::dos {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

bool ends_file_name(char c) { return is_blank(c) || c == '<' || c == '>' || c == '|'; }

bool ends_command_name(char c) { return ends_file_name(c) || c == '/'; }

// A name that may be a directory's path: one with a drive or a separator,
// or the empty name in front of a slash that starts at the root.
bool is_path(std::string_view name) { return name.empty() || name.find_first_of(":\\/") != std::string_view::npos; }

// A word ending at a character that stop() accepts outside double quotes.
template <typename Stop>
std::string take_until(std::string_view& text, Stop stop, bool keep_quotes) {
  // Quotes may open and close inside a word: AB"C D"E gives ABC DE when they are not kept. The
  // stop character is left in the text for the caller.
  std::string word;
  bool quoted = false;
  std::size_t i = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      quoted = !quoted;
      if (keep_quotes) word.push_back(c);
      continue;
    }
    if (!quoted && stop(c)) break;
    word.push_back(c);
  }
  text.remove_prefix(i);
  return word;
}

void skip_blanks(std::string_view& text) {
  while (!text.empty() && is_blank(text.front())) text.remove_prefix(1);
}

}  // namespace

// Takes the redirections out wherever they stand and leaves the rest, quotes included, as the
// command: from "X >A Y" come the file A and the words X and Y. A < or > inside quotes is plain
// text. Of several redirections in one direction the last wins.
Redirections parse_redirections(std::string_view line) {
  Redirections out;
  bool quoted = false;
  while (!line.empty()) {
    const char c = line.front();
    if (c == '"') quoted = !quoted;
    if (quoted || (c != '>' && c != '<')) {
      out.command.push_back(c);
      line.remove_prefix(1);
      continue;
    }
    line.remove_prefix(1);
    const bool append = c == '>' && !line.empty() && line.front() == '>';
    if (append) line.remove_prefix(1);
    skip_blanks(line);
    // May come back empty when nothing follows the sign; an empty output name reads as no
    // redirection in execute().
    std::string file = take_until(line, ends_file_name, false);
    if (c == '<') {
      out.input = std::move(file);
    } else {
      out.output = std::move(file);
      out.append = append;
    }
  }
  return out;
}

// A quoted name is taken whole up to the closing quote, slashes and blanks included. In any other
// the tail starts right at the character that ended the name.
CommandName split_command(std::string_view line, const DirectoryTest& is_directory) {
  skip_blanks(line);
  CommandName out;
  if (!line.empty() && line.front() == '"') {
    line.remove_prefix(1);
    const auto close = line.find('"');
    out.name = std::string(line.substr(0, close));
    line.remove_prefix(close == std::string_view::npos ? line.size() : close + 1);
  } else {
    out.name = take_until(line, ends_command_name, false);
    // A slash joins the name only while the name so far is an existing directory. With C:/BIN a
    // directory, C:/BIN/TOOL/X gives the name C:/BIN/TOOL and the tail /X; DIR/W stops at DIR,
    // which has no drive or separator.
    while (line.starts_with('/') && is_directory && is_path(out.name) &&
           is_directory(out.name.empty() ? "\\" : out.name)) {
      line.remove_prefix(1);
      out.name += '/' + take_until(line, ends_command_name, false);
    }
  }
  out.tail = std::string(line);
  return out;
}

std::string take_word(std::string_view& text, bool keep_quotes) {
  skip_blanks(text);
  return take_until(text, is_blank, keep_quotes);
}

std::vector<std::string> split_words(std::string_view text, bool keep_quotes) {
  std::vector<std::string> words;
  // Blanks are skipped before each test for the end, so trailing ones add no empty word, while a
  // quoted empty word "" is kept as one.
  for (skip_blanks(text); !text.empty(); skip_blanks(text)) words.push_back(take_word(text, keep_quotes));
  return words;
}

// Works on a copy and moves the caller's text only on success. From "A B"==X ECHO Y it takes "A B"
// and X, quotes kept, and leaves the text at the blank before ECHO. Blanks around the == are
// allowed.
std::optional<Comparison> take_comparison(std::string_view& text) {
  std::string_view rest = text;
  skip_blanks(rest);
  Comparison out;
  bool quoted = false;
  while (!rest.empty() && (quoted || (!is_blank(rest.front()) && !rest.starts_with("==")))) {
    if (rest.front() == '"') quoted = !quoted;
    out.left.push_back(rest.front());
    rest.remove_prefix(1);
  }
  skip_blanks(rest);
  if (!rest.starts_with("==")) return std::nullopt;
  rest.remove_prefix(2);
  skip_blanks(rest);
  out.right = take_until(rest, is_blank, true);
  text = rest;
  return out;
}

std::optional<std::string> expand_parameters(std::string_view line, const std::array<std::string, 10>& parameters,
                                             std::size_t longest) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Tested on every round, so the text can pass the limit by no more than one parameter before
    // the work stops; a result of exactly the longest size is accepted. Inserted parameters are
    // not scanned again, so a % inside one stays as it is.
    if (out.size() > longest) return std::nullopt;
    const char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (line[i] == '%' && next >= '0' && next <= '9') {
      out += parameters[static_cast<std::size_t>(next - '0')];
      ++i;
    } else if (line[i] == '%' && next == '%') {
      out.push_back('%');
      ++i;
    } else {
      out.push_back(line[i]);
    }
  }
  if (out.size() > longest) return std::nullopt;
  return out;
}

}  // namespace pk::dos
