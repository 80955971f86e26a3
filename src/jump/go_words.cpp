/*
 * Sorts the words by the first one, then by how many there are. A wrong number of words comes back
 * as GoAsk::Usage with the problem in text, and no words at all give the default, the reminder.
 */
#include "jump/go_words.h"

namespace pk::jump {

namespace {

GoWords usage(std::string problem) { return {GoAsk::Usage, {}, std::move(problem)}; }

constexpr std::string_view kOneName =
    "takes one name: quote a name with blanks (\"My Docs\"), or narrow it with a slash (proj/src)";

// -i [--] [TEXT]
GoWords chooser_words(const std::vector<std::string>& words) {
  std::size_t at = 1;
  if (at < words.size() && words[at] == "--") ++at;
  // The first word is -i, so at never passes the size and the unsigned difference cannot wrap.
  if (words.size() - at > 1) return usage(std::string("-i ") + std::string(kOneName));
  return {GoAsk::Choose, at < words.size() ? words[at] : std::string(), {}};
}

}  // namespace

GoWords read_go_words(const std::vector<std::string>& words) {
  if (words.empty()) return {};
  const std::string& first = words.front();
  if (first == "-i") return chooser_words(words);
  // Only alone do these ask for help: -h with a second word falls through and is refused as two
  // names.
  if ((first == "-h" || first == "--help") && words.size() == 1) return {GoAsk::Help, {}, {}};
  // After -- the next word is taken as it stands, so -- -h looks for a directory named -h.
  const std::size_t at = first == "--" ? 1 : 0;
  if (words.size() == at) return usage("-- needs a name after it");
  if (words.size() - at > 1) return usage(std::string(kOneName));
  return {GoAsk::Jump, words[at], {}};
}

std::string go_usage(std::string_view command) {
  const std::string c(command);
  return "usage: " + c + " NAME          go to the first directory named NAME; again, to the next\n" + "       " + c +
         " A/B/NAME      the first named NAME below a directory A and, below it, B\n" + "       " + c +
         " D:NAME        the first named NAME on drive D:\n" + "       " + c +
         " -i [TEXT]     choose from every directory, narrowed as you type\n" + "       " + c +
         " -- -NAME      a name that begins with -\n" + "       " + c + "               GO.BAT's syntax reminder\n" +
         "       " + c + " -h | --help   this text\n" +
         "Directories below .git, node_modules and the like (PATHKITE_SKIP) come last.\n";
}

}  // namespace pk::jump
