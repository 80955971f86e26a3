// The shell code of --init: the quoting that it bakes in reads back as the
// text in each real shell, and the code defines the function and its
// completion under the name asked for.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

#include "jump/shell_code.h"
#include "support/temp_dir.h"

namespace pk::jump {
namespace {

// What the shell prints for `printf %s WORD`, run with an argument list.
std::string shell_reads(const std::string& shell, const std::string& word) {
  int out[2];
  if (::pipe(out) != 0) return "(no pipe)";
  // The word goes in unescaped, so the shell parses its quoting itself; %s then prints the result
  // with no newline added, which lets the caller compare it byte for byte.
  const std::string script = "printf %s " + word;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    ::close(out[1]);
    // The flags keep the user's startup files from adding output. An exec call returns only when
    // it fails, so a shell that is not installed ends in the exit with 127.
    if (shell == "fish") {
      ::execlp("fish", "fish", "--no-config", "-c", script.c_str(), static_cast<char*>(nullptr));
    } else if (shell == "zsh") {
      ::execlp("zsh", "zsh", "-f", "-c", script.c_str(), static_cast<char*>(nullptr));
    } else {
      ::execlp("bash", "bash", "--norc", "-c", script.c_str(), static_cast<char*>(nullptr));
    }
    ::_exit(127);
  }
  ::close(out[1]);
  std::string text;
  std::array<char, 4096> chunk;
  // Read to the end before waiting: a child that filled the pipe would block while the parent
  // waited for it. The end comes only because the parent has closed its own write end.
  for (ssize_t got; (got = ::read(out[0], chunk.data(), chunk.size())) > 0;) text.append(chunk.data(), static_cast<std::size_t>(got));
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << shell << " " << word;
  return text;
}

TEST(ShellCode, QuotingReadsBackAsTheTextInEveryShell) {
  // After C++ unescaping the fifth text is /tmp/a\b\\c, and the tenth ends in a backslash, which
  // could swallow a closing quote.
  const std::vector<std::string> texts = {"/home/ann/pathkite",  "/tmp/it's here", "/tmp/$(touch x)", "/tmp/`id`",
                                          "/tmp/a\\b\\\\c",       "/tmp/semi;colon", "/tmp/*",          "/tmp/new\nline",
                                          "/tmp/M\xc3\xbcller",  "/tmp/\\'mixed'\\", "/tmp/$HOME %s"};
  for (const char* shell : {"bash", "zsh", "fish"}) {
    for (const std::string& text : texts) EXPECT_EQ(shell_reads(shell, quoted_for(shell, text)), text) << shell;
  }
}

TEST(ShellCode, DefinesTheFunctionUnderTheNameAskedFor) {
  for (const char* shell : {"bash", "zsh", "fish"}) {
    const std::string code = shell_code({shell, "jd", "/opt/pk it's/pathkite", "/home/ann/work"});
    // The std::string makes this compare text; two char pointers would compare addresses.
    EXPECT_NE(code.find(shell == std::string("fish") ? "function jd\n" : "jd() {\n"), std::string::npos) << shell;
    // The expected text comes from quoted_for too, so this checks that the path is placed quoted,
    // not that the quoting is right.
    EXPECT_NE(code.find(quoted_for(shell, "/opt/pk it's/pathkite")), std::string::npos) << shell;
    EXPECT_NE(code.find("--jump " + quoted_for(shell, "/home/ann/work")), std::string::npos) << shell;
    EXPECT_EQ(code.find("eval"), std::string::npos) << shell;
    for (const char* placeholder : {"@CMD@", "@PK@", "@DIR@"}) EXPECT_EQ(code.find(placeholder), std::string::npos);
  }
}

TEST(ShellCode, FindsAProgramOnThePath) {
  test::TempDir a, b;
  test::write_host_file(b.path() / "go", "#!/bin/sh\n");
  ::chmod((b.path() / "go").c_str(), 0755);
  test::write_host_file(a.path() / "go", "not executable");
  // The file in a comes first but was not made executable, so the search must go on to b.
  EXPECT_EQ(program_on_path("go", a.str() + ":" + b.str()), (b.path() / "go").string());
  EXPECT_EQ(program_on_path("go", a.str()), std::nullopt);
  EXPECT_EQ(program_on_path("go", ""), std::nullopt);
}

}  // namespace
}  // namespace pk::jump
