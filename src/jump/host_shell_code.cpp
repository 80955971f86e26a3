/*
 * Builds the shell code for --init from fixed templates and prints it. run_init settles pathkite's
 * own path and the home directory, shell_code picks the templates for the shell, and filled puts
 * the quoted values in. Standard output carries nothing but that code, since a shell is to read
 * it; warnings and failures go to standard error. In each template the function asks pathkite for
 * a directory and changes to it itself, as a child process cannot move its parent shell.
 */
#include "jump/host_shell_code.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "process/own_program.h"
#include "process/write_all.h"

namespace pk::jump {

namespace {

// The code of each shell, with @CMD@ (the function's name), @PK@ and @DIR@
// (both already quoted; @DIR@ with a blank before it, or nothing when the
// directory of the most recent Create/Update is to be found at each call)
// put in. bash's and zsh's cd keep OLDPWD and zsh's directory stack; fish's
// cd function keeps dirprev, which cd -, prevd and dirh follow. zsh matches
// the labels, found without regard to case, through a matcher that lets case
// differ, so that Tab keeps the letters typed when the labels differ in case. The go function itself is the same in bash and zsh.
constexpr std::string_view kBashOrZshFunction = R"code(@CMD@() {
  case "$#:$1" in
    0: | 1:-h | 1:--help)
      command @PK@ --jump@DIR@ --cmd @CMD@ -- "$@"
      return ;;
  esac
  local __pathkite_dir
  __pathkite_dir="$(command @PK@ --jump@DIR@ --pwd "$PWD" --cmd @CMD@ -- "$@")" || return
  builtin cd -- "$__pathkite_dir"
}
)code";

// The word is unquoted twice: first the part before $2, which Readline keeps on the line, then the
// whole, which is what pathkite is asked about. The length of the first result is cut from the
// front of each label. With the word ab"c d and $2 being c d, the kept text is ab, and the label
// abc def is offered as c def. If the two passes end in different quotes, nothing is offered. The
// labels come through a process substitution, not a pipe, because a loop in a pipe would fill
// COMPREPLY in a subshell and lose it.
constexpr std::string_view kBashCompletion = R"code(# What the start of a word stands for, and the quote left open at its end
# (', $', " or none), into __pathkite_text and __pathkite_open; status 1 for
# a substitution, whose own quoting is not followed here.
__pathkite_unquote() {
  local word="$1" c i=0
  __pathkite_text= __pathkite_open=
  while [ "$i" -lt "${#word}" ]; do
    c="${word:i:1}"
    i=$((i + 1))
    case "$__pathkite_open$c" in
      "''" | "\$''" | '""') __pathkite_open= ;;
      "\$'\\" | '\') __pathkite_text+="${word:i:1}"; i=$((i + 1)) ;;
      "'"? | "\$'"?) __pathkite_text+="$c" ;;
      '"\')
        case "${word:i:1}" in
          [\$\`\"\\]) __pathkite_text+="${word:i:1}"; i=$((i + 1)) ;;
          '') ;;
          *) __pathkite_text+='\' ;;
        esac ;;
      *'`') return 1 ;;
      *'$')
        case "$__pathkite_open${word:i:1}" in
          [\(\{\[] | \"[\(\{\[]) return 1 ;;
          "'") __pathkite_open="\$'"; i=$((i + 1)) ;;
          '"') __pathkite_open='"'; i=$((i + 1)) ;;
          *) __pathkite_text+='$' ;;
        esac ;;
      [\'\"]) __pathkite_open="$c" ;;
      *) __pathkite_text+="$c" ;;
    esac
  done
}
# The text written so that the shell reads it back where that quote is open,
# into __pathkite_quoted. A ! is kept out of double quotes, where history
# expansion would see it. Readline takes a quote at either end of the text
# for the open one (it replaces it) and for the closing one (it adds none
# then), so such a quote is doubled.
__pathkite_quote() {
  local text="$2" quote="${1: -1}"
  case "$1" in
    "'") text=${text//"'"/"'\''"} ;;
    "\$'")
      text=${text//"\\"/"\\\\"}
      text=${text//"'"/"\\'"} ;;
    '"')
      text=${text//"\\"/"\\\\"}
      text=${text//"\$"/"\\\$"}
      text=${text//"\`"/"\\\`"}
      text=${text//"\""/"\\\""}
      text=${text//"!"/"\"'!'\""} ;;
    *) printf -v text '%q' "$text" ;;
  esac
  if [ -n "$quote" ]; then
    case "$text" in "$quote"*) text="$quote$text" ;; esac
    case "$text" in *"$quote") text="$text$quote" ;; esac
  fi
  __pathkite_quoted="$text"
}
__pathkite_complete_@CMD@() {
  COMPREPLY=()
  [ "$COMP_CWORD" -eq 1 ] || return 0
  local __pathkite_word="${COMP_WORDS[COMP_CWORD]}" __pathkite_text __pathkite_open __pathkite_quoted
  local __pathkite_label __pathkite_kept __pathkite_head_open
  # Readline replaces its own part of the word ($2): all of it, or what
  # follows a quote left open. What comes before stays on the line.
  [[ "$__pathkite_word" == *"$2" ]] || return 0
  __pathkite_unquote "${__pathkite_word:0:${#__pathkite_word}-${#2}}" || return 0
  __pathkite_kept="${#__pathkite_text}" __pathkite_head_open="$__pathkite_open"
  __pathkite_unquote "$__pathkite_word" || return 0
  [ "$__pathkite_open" = "$__pathkite_head_open" ] || return 0
  # Inserting every match (M-*) drops the open quote: nothing is offered then.
  [ -z "$__pathkite_open" ] || [ "${COMP_TYPE:-9}" -ne 42 ] || return 0
  while IFS= read -r __pathkite_label; do
    __pathkite_quote "$__pathkite_open" "${__pathkite_label:__pathkite_kept}"
    COMPREPLY+=("$__pathkite_quoted")
  done < <(command @PK@ --complete@DIR@ -- "$__pathkite_text")
}
complete -F __pathkite_complete_@CMD@ @CMD@
)code";

// CURRENT counts the function's name as 1, so only the first word after it is completed. The (Q)
// flag takes the quoting off what was typed, and (@f) splits the answer at line feeds. An empty
// answer can still leave one empty element, so empty ones are removed before the count is tested.
// compdef exists only once zsh's completion system is loaded; without the test, reading this code
// earlier would report an unknown command.
constexpr std::string_view kZshCompletion = R"code(__pathkite_complete_@CMD@() {
  (( CURRENT == 2 )) || return 1
  local -a __pathkite_labels
  __pathkite_labels=("${(@f)$(command @PK@ --complete@DIR@ -- "${(Q)PREFIX}")}")
  __pathkite_labels=("${(@)__pathkite_labels:#}")
  (( ${#__pathkite_labels} )) || return 1
  compadd -M 'm:{[:lower:][:upper:]}={[:upper:][:lower:]}' -- "${__pathkite_labels[@]}"
}
if (( ${+functions[compdef]} )); then
  compdef __pathkite_complete_@CMD@ @CMD@
fi
)code";

// string collect keeps the answer one argument even when a directory's name holds a line feed. It
// fails when it receives nothing, and the status handed back is then the first of the pipe,
// pathkite's own. __pathkite_tty is left empty on a terminal, and an empty list adds no argument.
// Old completions are erased first, so reading the code again does not pile them up.
constexpr std::string_view kFish = R"code(function @CMD@
    if test (count $argv) -eq 0; or begin; test (count $argv) -eq 1; and contains -- $argv[1] -h --help; end
        command @PK@ --jump@DIR@ --cmd @CMD@ -- $argv
        return
    end
    # A command substitution reads fish's own terminal, whatever the
    # function's input and error are: those are told to pathkite.
    set -l __pathkite_tty
    isatty stdin; and isatty stderr; or set __pathkite_tty --no-terminal
    set -l __pathkite_dir (command @PK@ --jump@DIR@ --pwd $PWD --cmd @CMD@ $__pathkite_tty -- $argv | string collect)
    or return $pipestatus[1]
    cd -- $__pathkite_dir
end
function __pathkite_complete_@CMD@
    command @PK@ --complete@DIR@ -- (commandline -ct | string unescape)
end
complete -c @CMD@ -e
complete -c @CMD@ -f -n 'test (count (commandline -opc)) -eq 1' -a '(__pathkite_complete_@CMD@)'
)code";

// Replaces the placeholders in one pass. Values put in are not scanned again, so a directory whose
// name contains @PK@ stays as it is. The command goes in unquoted, since it names a function, and
// so must hold only the characters that ShellCodeFor allows.
std::string filled(std::string_view code, const ShellCodeFor& what) {
  const std::string pk = quoted_for(what.shell, what.program);
  const std::string dir = what.home_dir.empty() ? "" : " " + quoted_for(what.shell, what.home_dir);
  std::string out;
  while (!code.empty()) {
    const auto at = code.find('@');
    out += code.substr(0, at);
    if (at == std::string_view::npos) break;
    code.remove_prefix(at);
    if (code.starts_with("@CMD@")) {
      out += what.command;
    } else if (code.starts_with("@PK@")) {
      out += pk;
    } else if (code.starts_with("@DIR@")) {
      out += dir;
    } else {
      // The templates have other at signs, as in "$@" and (@f). Such a sign is copied and stepped
      // over, or the next search would stop at it again.
      out += '@';
      code.remove_prefix(1);
      continue;
    }
    // Drops the placeholder through its closing at sign: for @DIR@ the search gives 4, and 5
    // characters go.
    code.remove_prefix(code.find('@', 1) + 1);
  }
  return out;
}

}  // namespace

std::string quoted_for(std::string_view shell, std::string_view text) {
  std::string out = "'";
  for (const char c : text) {
    if (c == '\'') {
      out += shell == "fish" ? "\\'" : "'\\''";
    } else if (c == '\\' && shell == "fish") {
      out += "\\\\";
    } else {
      out.push_back(c);
    }
  }
  return out + "'";
}

std::string shell_code(const ShellCodeFor& what) {
  if (what.shell == "fish") return filled(kFish, what);
  // A shell that is neither fish nor zsh gets bash's completion; the name is not checked here.
  const std::string_view completion = what.shell == "zsh" ? kZshCompletion : kBashCompletion;
  return filled(kBashOrZshFunction, what) + filled(completion, what);
}

std::optional<std::string> program_on_path(std::string_view name, std::string_view path_list) {
  while (!path_list.empty()) {
    const auto colon = path_list.find(':');
    const std::string dir(path_list.substr(0, colon));
    // The last entry has no colon after it, so the whole rest is removed and the loop ends.
    path_list.remove_prefix(colon == std::string_view::npos ? path_list.size() : colon + 1);
    if (dir.empty()) continue;
    if (std::string candidate = dir + "/" + std::string(name); process::is_program_file(candidate)) return candidate;
  }
  return std::nullopt;
}

int run_init(const InitRequest& request) {
  namespace fs = std::filesystem;
  std::error_code failure;
  const fs::path program = process::own_program(failure);
  if (failure) {
    std::fprintf(stderr, "pathkite: cannot tell where pathkite itself lies: %s\n", failure.message().c_str());
    return 2;
  }
  // Without --dir, the shell code finds the directory of the most recent
  // Create/Update at each call.
  std::string home_text;
  if (!request.dir.empty()) {
    // The printed code runs later from whatever directory the shell is in, so a relative --dir is
    // fixed now against the current one.
    const fs::path absolute = fs::absolute(fs::path(request.dir), failure);
    if (failure) {
      std::fprintf(stderr, "pathkite: cannot tell the directory of GO.BAT (%s): %s; name it by its absolute path\n",
                   request.dir.c_str(), failure.message().c_str());
      return 2;
    }
    // Tidies the text without looking at the disk: /home/u/x/../pk/ becomes /home/u/pk. The size
    // test keeps the slash of / itself.
    home_text = absolute.lexically_normal().string();
    if (home_text.size() > 1 && home_text.back() == '/') home_text.pop_back();
  }
  // The warning is only for a name that --cmd did not choose. It changes neither the code printed
  // nor the status.
  if (!request.command_given) {
    const char* path = std::getenv("PATH");
    if (const auto shadowed = program_on_path(request.command, path ? path : "")) {
      std::fprintf(stderr,
                   "pathkite: the function %s hides the program %s (reach it as 'command %s'); "
                   "--cmd NAME gives the function another name, e.g. --cmd pgo\n",
                   request.command.c_str(), shadowed->c_str(), request.command.c_str());
    }
  }
  return process::answer_on_standard_output("pathkite",
                                            shell_code({request.shell, request.command, program.string(), home_text}));
}

}  // namespace pk::jump
