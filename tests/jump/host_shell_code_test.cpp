// The shell code of --init: the quoting that it bakes in reads back as the
// text in each real shell, and the code defines the function and its
// completion under the name asked for.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "jump/host_shell_code.h"
#include "support/temp_dir.h"

namespace pk::jump {
namespace {

// What a program prints on standard output, given the input; standard
// error is thrown away.
std::string output_of(const std::vector<std::string>& args, const std::string& input = "") {
  int out[2], in[2];
  if (::pipe(out) != 0) return "(no pipe)";
  if (::pipe(in) != 0) return "(no pipe)";
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    for (const int fd : {in[0], in[1], out[0], out[1], null}) ::close(fd);
    std::vector<char*> argv;
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // The input is small: it fits in the pipe, so writing it all first cannot block.
  if (::write(in[1], input.data(), input.size()) != static_cast<ssize_t>(input.size())) ADD_FAILURE() << "short write";
  ::close(in[1]);
  std::string text;
  std::array<char, 4096> chunk;
  for (ssize_t got; (got = ::read(out[0], chunk.data(), chunk.size())) > 0;) text.append(chunk.data(), static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << args.back();
  return text;
}

// What the shell prints for `printf %s WORD`, run with an argument list;
// fish is given a home of the test's, where it makes its config and data
// folders even with --no-config.
std::string shell_reads(const std::string& shell, const std::string& word, const test::TempDir& home) {
  const std::string script = "printf %s " + word;
  if (shell == "fish") {
    return output_of({"env", "HOME=" + home.str(), "XDG_CONFIG_HOME=" + home.str() + "/config",
                      "XDG_DATA_HOME=" + home.str() + "/data", "XDG_CACHE_HOME=" + home.str() + "/cache", "fish",
                      "--no-config", "-c", script});
  }
  if (shell == "zsh") return output_of({"zsh", "-f", "-c", script});
  return output_of({"bash", "--norc", "-c", script});
}

TEST(ShellCode, QuotingReadsBackAsTheTextInEveryShell) {
  const std::vector<std::string> texts = {"/home/ann/pathkite",  "/tmp/it's here", "/tmp/$(touch x)", "/tmp/`id`",
                                          "/tmp/a\\b\\\\c",       "/tmp/semi;colon", "/tmp/*",          "/tmp/new\nline",
                                          "/tmp/M\xc3\xbcller",  "/tmp/\\'mixed'\\", "/tmp/$HOME %s"};
  const test::TempDir home;
  for (const char* shell : {"bash", "zsh", "fish"}) {
    for (const std::string& text : texts) {
      EXPECT_EQ(shell_reads(shell, quoted_for(shell, text), home), text) << shell;
    }
  }
}

// A word typed after go before Tab, and the part of it that readline hands
// to the completion and replaces: all of it, or what follows the quote that
// is left open (readline then adds the closing quote). The typed words of
// the second group begin the names that begin with "ab".
struct TypedWord {
  std::string word;
  std::string replaced;
  bool begins_ab = false;
};

const std::vector<TypedWord> kTypedWords = {
    {"", ""}, {"'", ""}, {"\"", ""}, {"$'", ""}, {"$\"", ""},
    {"ab", "ab", true}, {"'ab", "ab", true}, {"\"ab", "ab", true}, {"$'ab", "ab", true},
    {"a'b", "b", true}, {"a\"b", "b", true}, {"'a'b", "'a'b", true}, {"\\a\"b", "b", true},
    {"\"a\"'b", "b", true}, {"'a'\"b", "b", true},
};

const std::vector<std::string> kHostileNames = {
    "ab';touch PWNED;#", "ab$(touch PWNED)", "ab`touch PWNED`", "ab\"; touch PWNED; \"", "ab\\'\\\"\\",
    "ab!!", "ab!-1 x", "ab ~ # $HOME", "ab$'\\x41'", "ab\x1b[1m\x7f\t\rc", "ab\xc3\x9c", "~ab", "#ab", "!ab",
    "'ab", "\"ab", "$ab", "-ab", "ab=c:d", "ab'", "ab\"", "ab!", "'", "\"", "!", "'!\"",
};

// The line as readline leaves it when the cursor is at its end: the reply in
// place of readline's part of the word, and in an open quote, a quote that
// begins the reply taken for the open one and the closing quote added
// unless the reply ends with one.
std::string line_after_tab(const TypedWord& typed, const std::string& reply) {
  std::string line = typed.word.substr(0, typed.word.size() - typed.replaced.size());
  if (typed.replaced == typed.word || reply.empty()) return line + reply;
  const char quote = line.back();
  if (reply.front() == quote) line.pop_back();
  return line + reply + (reply.back() == quote ? "" : std::string(1, quote));
}

// What replaces the typed word's part when bash completes it to the one
// label that a stand-in for pathkite lists (the labels beginning with the
// text that the completion asks for); empty when there is not exactly one.
// The kind of completion is readline's: Tab, or * to insert every match.
std::string bash_replacement(const test::TempDir& home, const TypedWord& typed, char kind = '\t') {
  const std::string code = shell_code({"bash", "go", (home.path() / "lister").string(), home.str()});
  const std::string script =
      "eval \"$1\"; COMP_WORDS=(go \"$2\"); COMP_CWORD=1; COMP_TYPE=$4; __pathkite_complete_go go \"$3\" go; "
      "[ \"${#COMPREPLY[@]}\" -eq 1 ] && printf %s \"${COMPREPLY[0]}\"; exit 0";
  return output_of({"bash", "--norc", "--noprofile", "-c", script, "bash", code, typed.word, typed.replaced,
                    std::to_string(static_cast<int>(kind))});
}

// What an interactive bash, started in the directory, passes to printf for
// the line as it stands, history expansion and all.
std::string bash_reads_line(const std::filesystem::path& dir, const std::string& line) {
  return output_of({"env", "HISTFILE=/dev/null", "bash", "--norc", "--noprofile", "--noediting", "-i"},
                   "cd " + quoted_for("bash", dir.string()) + " && printf '<%s>' " + line + "\nexit 0\n");
}

void write_lister(const test::TempDir& home, const std::string& name) {
  test::write_host_file(home.path() / "lister",
                        "#!/bin/sh\nwhile IFS= read -r l; do case \"$l\" in \"$4\"*) printf '%s\\n' \"$l\";; esac; "
                        "done < \"$2/labels\"\n");
  ::chmod((home.path() / "lister").c_str(), 0755);
  test::write_host_file(home.path() / "labels", name + "\n");
}

TEST(ShellCode, BashCompletesANameForTheQuoteLeftOpen) {
  test::TempDir home;
  for (const std::string& name : kHostileNames) {
    write_lister(home, name);
    for (const TypedWord& typed : kTypedWords) {
      if (typed.begins_ab && !name.starts_with("ab")) continue;
      const std::string line = line_after_tab(typed, bash_replacement(home, typed));
      test::TempDir place;
      EXPECT_EQ(bash_reads_line(place.path(), line), "<" + name + ">") << "typed " << typed.word << ", line " << line;
      EXPECT_TRUE(std::filesystem::is_empty(place.path())) << "typed " << typed.word << ", line " << line;
    }
  }
}

// Inserting every match drops the open quote and puts the matches in as
// they stand: outside quotes they read back, inside one nothing is offered.
TEST(ShellCode, BashInsertsEveryMatchOnlyOutsideQuotes) {
  test::TempDir home;
  const std::string name = "ab'; touch PWNED; \"$(touch PWNED)\"";
  write_lister(home, name);
  for (const TypedWord& typed : kTypedWords) {
    const std::string reply = bash_replacement(home, typed, '*');
    if (typed.replaced != typed.word) {
      EXPECT_EQ(reply, "") << "typed " << typed.word;
      continue;
    }
    test::TempDir place;
    EXPECT_EQ(bash_reads_line(place.path(), reply), "<" + name + ">") << "typed " << typed.word;
    EXPECT_TRUE(std::filesystem::is_empty(place.path())) << "typed " << typed.word;
  }
}

TEST(ShellCode, DefinesTheFunctionUnderTheNameAskedFor) {
  for (const char* shell : {"bash", "zsh", "fish"}) {
    const std::string code = shell_code({shell, "jd", "/opt/pk it's/pathkite", "/home/ann/work"});
    EXPECT_NE(code.find(shell == std::string("fish") ? "function jd\n" : "jd() {\n"), std::string::npos) << shell;
    EXPECT_NE(code.find(quoted_for(shell, "/opt/pk it's/pathkite")), std::string::npos) << shell;
    EXPECT_NE(code.find("--jump " + quoted_for(shell, "/home/ann/work")), std::string::npos) << shell;
    EXPECT_EQ(code.find("eval"), std::string::npos) << shell;
    for (const char* placeholder : {"@CMD@", "@PK@", "@DIR@"}) EXPECT_EQ(code.find(placeholder), std::string::npos);
  }
}

// Without a directory the code names none, so pathkite finds the directory
// of the most recent Create/Update at each call; fish changes directory
// through its cd function, which keeps the directory history.
TEST(ShellCode, WithoutADirectoryTheCallsNameNone) {
  for (const char* shell : {"bash", "zsh", "fish"}) {
    const std::string code = shell_code({shell, "go", "/opt/pk/pathkite", ""});
    EXPECT_NE(code.find("--jump --cmd go -- "), std::string::npos) << shell;
    EXPECT_NE(code.find("--complete -- "), std::string::npos) << shell;
    const std::string named = shell_code({shell, "go", "/opt/pk/pathkite", "/w"});
    EXPECT_NE(named.find("--jump " + quoted_for(shell, "/w") + " --cmd go -- "), std::string::npos) << shell;
    EXPECT_NE(named.find("--complete " + quoted_for(shell, "/w") + " -- "), std::string::npos) << shell;
  }
  const std::string fish = shell_code({"fish", "go", "/pk", ""});
  EXPECT_NE(fish.find("    cd -- $__pathkite_dir\n"), std::string::npos);
  EXPECT_EQ(fish.find("builtin cd"), std::string::npos);
}

TEST(ShellCode, FindsAProgramOnThePath) {
  test::TempDir a, b;
  test::write_host_file(b.path() / "go", "#!/bin/sh\n");
  ::chmod((b.path() / "go").c_str(), 0755);
  test::write_host_file(a.path() / "go", "not executable");
  EXPECT_EQ(program_on_path("go", a.str() + ":" + b.str()), (b.path() / "go").string());
  EXPECT_EQ(program_on_path("go", a.str()), std::nullopt);
  EXPECT_EQ(program_on_path("go", ""), std::nullopt);
}

}  // namespace
}  // namespace pk::jump
