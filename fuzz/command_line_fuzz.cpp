// The command-line parsers and the path canonicalisation over any line:
// redirections, the command's name, words, IF comparisons, %0-%9 and DOS
// paths. Each must end, take no more than it was given, and keep its
// promises (a canonical path holds no separator, "." or ".." and stays as it
// is when canonicalised again).

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "interpreter/line_parsing.h"
#include "dos/paths.h"
#include "fuzz_support.h"
#include "text/ascii.h"

namespace {

using pk::fuzz::require;

void redirections(std::string_view line) {
  const pk::dos::Redirections got = pk::dos::parse_redirections(line);
  require(got.command.size() + got.input.size() + got.output.size() <= line.size(), "redirections take no more");
}

void command_name(std::string_view line) {
  // A path of an odd length stands for a directory, so the slash rule runs.
  const auto odd_is_directory = [](std::string_view path) { return path.size() % 2 == 1; };
  for (const pk::dos::CommandName& got :
       {pk::dos::split_command(line), pk::dos::split_command(line, odd_is_directory)}) {
    require(got.name.size() + got.tail.size() <= line.size(), "a name and its tail take no more");
  }
}

void words(std::string_view line) {
  std::size_t total = 0;
  for (const std::string& word : pk::dos::split_words(line, true)) total += word.size();
  require(total <= line.size(), "words take no more");
  std::string_view rest = line;
  if (const auto comparison = pk::dos::take_comparison(rest)) {
    require(rest.size() + 2 <= line.size(), "a comparison takes its ==");
  }
  require(pk::text::trim(line).size() <= line.size(), "trim takes no more");
}

void parameters(std::string_view line) {
  std::array<std::string, 10> params;
  for (std::size_t i = 0; i < params.size(); ++i) params[i] = std::string(line.substr(0, i * 3));
  constexpr std::size_t kLongest = 256;
  if (const auto expanded = pk::dos::expand_parameters(line, params, kLongest)) {
    require(expanded->size() <= kLongest, "an expansion is no longer than the longest");
  }
}

std::string current_of(char drive) { return drive == 'C' ? "\\WORK\\SUB" : "\\"; }

void path(std::string_view line) {
  const pk::dos::DosPath got = pk::dos::canonicalise(line, 'C', current_of);
  for (const std::string& name : got.names) {
    require(!name.empty() && name != "." && name != "..", "no empty name, . or ..");
    require(name.find_first_of("\\/") == std::string::npos, "no separator in a name");
  }
  const std::string text = got.text();
  require(text.size() >= 3 && text[1] == ':' && text[2] == '\\', "a full path starts at a drive's root");
  const pk::dos::DosPath again = pk::dos::canonicalise(text, 'D', current_of);
  require(again.drive == got.drive && again.names == got.names, "a canonical path stays as it is");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view line = pk::fuzz::as_text(data, size);
  redirections(line);
  command_name(line);
  words(line);
  parameters(line);
  path(line);
  return 0;
}
