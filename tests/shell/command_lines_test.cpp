/*
 * Checks the exact text of the command lines built for the interpreter, and that a path put into
 * one cannot change what the line does. The first tests compare whole lines with literals,
 * covering plain paths, roots, blanks and redirection characters. The table of dangerous bytes
 * then goes through the interpreter's own parsing functions, which must give back the same path
 * that went in. A path that cannot be carried must be refused by every builder tried:
 * scanner_probe_line returns an empty optional, and the others throw a DosError.
 */
#include "shell/command_lines.h"

#include <gtest/gtest.h>

#include <string>

#include "interpreter/line_parsing.h"
#include "dos/error.h"
#include "text/ascii.h"
#include "gobat/program_files.h"

namespace pk::shell {
namespace {

using gobat::StartDirectory;

TEST(CommandLines, EveryLineTheProgramHandsTheInterpreter) {
  // Each pair is the built line and its expected text. Probe lines redirect with > and so replace
  // their output file, while scanner lines append with >>. An empty scanner directory still gets
  // its backslash, giving \LD.EXE. The value() calls throw if a probe line is refused, which fails
  // the test.
  const std::pair<std::string, std::string> cases[] = {
      {capture_dir_line(), "CD > $$$$$$$$.$$$"},
      {settings_probe_line(StartDirectory("C:\\WORK")), "IF EXIST C:\\WORK\\PATHKITE.SET ECHO Y > --------.---"},
      {scanner_probe_line("C:\\NU", Scanner::LD, "C:\\WORK\\--------.---").value(),
       "IF EXIST C:\\NU\\LD.EXE ECHO Y > C:\\WORK\\--------.---"},
      {scanner_probe_line("C:\\DOS", Scanner::CHKDSK, "--------").value(),
       "IF EXIST C:\\DOS\\CHKDSK.EXE ECHO Y > --------"},
      {scanner_probe_line("", Scanner::LD, "--------").value(), "IF EXIST \\LD.EXE ECHO Y > --------"},
      {erase_listing_line(StartDirectory("C:\\WORK")), "IF EXIST C:\\WORK\\TEMP.FIL ERASE C:\\WORK\\TEMP.FIL"},
      {scanner_line("C:\\NU", Scanner::LD, StartDirectory("C:\\WORK")), "C:\\NU\\LD >> C:\\WORK\\temp.fil"},
      {scanner_line("C:\\DOS", Scanner::CHKDSK, StartDirectory("C:\\WORK")),
       "C:\\DOS\\CHKDSK/v >> C:\\WORK\\temp.fil"},
      {drive_line("C:\\WORK"), "C:"},
      {cd_line("C:\\WORK"), "CD \\WORK"},
      {cd_root_line(), "CD \\"},
  };
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

TEST(CommandLines, RootsAreJoinedPlainlyWithTwoBackslashes) {
  EXPECT_EQ(erase_listing_line(StartDirectory("C:\\")), "IF EXIST C:\\\\TEMP.FIL ERASE C:\\\\TEMP.FIL");
  EXPECT_EQ(scanner_line("C:\\NU", Scanner::LD, StartDirectory("C:\\")), "C:\\NU\\LD >> C:\\\\temp.fil");
  EXPECT_EQ(scanner_probe_line("\\", Scanner::LD, "--------"),
            "IF EXIST \\\\LD.EXE ECHO Y > --------");
  EXPECT_EQ(drive_line("C:\\"), "C:");
  EXPECT_EQ(cd_line("C:\\"), "CD \\");
  EXPECT_EQ(full_name("C:\\", "GO.BAT"), "C:\\\\GO.BAT");
}

// The quotes go round the joined name, not just the directory, and each path in a line is quoted
// by itself. The /v switch stays outside the closing quote, or it would become part of the
// program's name. For cd_line the drive is taken off first, so only \A B is quoted.
TEST(CommandLines, PathsWithABlankAreQuotedAndOnlyThen) {
  EXPECT_EQ(quote_path("C:\\NU"), "C:\\NU");
  EXPECT_EQ(quote_path("C:\\MY TOOLS"), "\"C:\\MY TOOLS\"");
  EXPECT_EQ(scanner_probe_line("C:\\MY TOOLS", Scanner::LD, "--------"),
            "IF EXIST \"C:\\MY TOOLS\\LD.EXE\" ECHO Y > --------");
  EXPECT_EQ(scanner_line("C:\\MY TOOLS", Scanner::CHKDSK, StartDirectory("D:\\A B")),
            "\"C:\\MY TOOLS\\CHKDSK\"/v >> \"D:\\A B\\temp.fil\"");
  EXPECT_EQ(erase_listing_line(StartDirectory("D:\\A B")), "IF EXIST \"D:\\A B\\TEMP.FIL\" ERASE \"D:\\A B\\TEMP.FIL\"");
  EXPECT_EQ(cd_line("D:\\A B"), "CD \"\\A B\"");
  EXPECT_EQ(settings_probe_line(StartDirectory("D:\\A B")), "IF EXIST \"D:\\A B\\PATHKITE.SET\" ECHO Y > --------.---");
}

// Inside quotes, > and | are ordinary characters of the path. Without them the first line would
// send its output to a file under C:\X.
TEST(CommandLines, ATypedPathCannotRedirectOrPipe) {
  EXPECT_EQ(scanner_probe_line("C:\\NU>C:\\X", Scanner::LD, "--------"),
            "IF EXIST \"C:\\NU>C:\\X\\LD.EXE\" ECHO Y > --------");
  EXPECT_EQ(scanner_line("C:\\NU|DEL", Scanner::LD, StartDirectory("C:\\WORK")), "\"C:\\NU|DEL\\LD\" >> C:\\WORK\\temp.fil");
  EXPECT_EQ(quote_path("C:\\<IN"), "\"C:\\<IN\"");
}

// Every byte that could end a quote, split a word, redirect, pipe or cut
// the path: each path is either carried whole, as the one word that the
// interpreter's own parsing takes back out of the line, or refused.
struct DangerousByte {
  const char* name;
  // A std::string, since one case holds a NUL: that case gives its length, as the literal alone
  // would end at the NUL and leave C:\NU.
  std::string path;
  bool carried;
};

// The refused paths contain a double quote, which would end the quoting early, or a control
// character. Everything else here can be carried.
const DangerousByte kDangerousBytes[] = {
    {"a blank", "C:\\MY TOOLS", true},
    {"a blank at the end", "C:\\NU ", true},
    {"a redirection out", "C:\\NU>C:\\X", true},
    {"an append", "C:\\NU>>X", true},
    {"a redirection in", "C:\\<IN", true},
    {"a pipe", "C:\\NU|DEL", true},
    {"a semicolon, comma and equals sign", "C:\\A;B,C=D", true},
    {"a percent sign", "C:\\%1%PATH%", true},
    {"an at sign", "@C:\\NU", true},
    {"a slash", "C:/NU", true},
    {"a double quote", "C:\\NU\" ECHO Y > X \"", false},
    {"a lone double quote", "C:\\A\"B", false},
    {"a Tab", "C:\\A\tB", false},
    {"a NUL", std::string("C:\\NU\0H", 8), false},
    {"a line feed", "C:\\A\nERASE X", false},
    {"a carriage return", "C:\\A\rB", false},
    {"an escape", "C:\\A\x1b[2J", false},
    {"a delete", "C:\\A\x7f", false},
};

// The word that IF EXIST takes as its target, and the output file of the
// redirection that follows it, as the interpreter reads them.
struct ProbeParts {
  std::string target;
  std::string output;
  std::string command;
};

// Reads the line from the left, as take_word moves rest past each word. For IF EXIST "C:\MY
// TOOLS\LD.EXE" ECHO Y > OUT the target is C:\MY TOOLS\LD.EXE without quotes, the output is OUT
// and the command is ECHO Y.
ProbeParts parts_of_probe(const std::string& line) {
  std::string_view rest = line;
  EXPECT_EQ(dos::take_word(rest), "IF");
  EXPECT_EQ(dos::take_word(rest), "EXIST");
  ProbeParts parts;
  parts.target = dos::take_word(rest);
  const dos::Redirections redirections = dos::parse_redirections(rest);
  parts.output = redirections.output;
  parts.command = std::string(text::trim(redirections.command));
  return parts;
}

TEST(CommandLines, EveryDangerousByteIsCarriedWholeOrRefused) {
  for (const DangerousByte& c : kDangerousBytes) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(carries_whole(c.path), c.carried);
    const auto probe = scanner_probe_line(c.path, Scanner::LD, "C:\\WORK\\--------.---");
    // The same path is tried as the output file too, since both places in the line take a path.
    const auto probe_into = scanner_probe_line("C:\\NU", Scanner::LD, c.path);
    if (!c.carried) {
      EXPECT_EQ(probe, std::nullopt);
      EXPECT_EQ(probe_into, std::nullopt);
      // The plus sign turns each lambda into a plain function pointer, giving the list the single
      // element type it needs.
      for (const auto& build : {+[](const std::string& p) { return settings_probe_line(StartDirectory(p)); },
                                +[](const std::string& p) { return erase_listing_line(StartDirectory(p)); },
                                +[](const std::string& p) { return scanner_line(p, Scanner::LD, StartDirectory("C:\\W")); },
                                +[](const std::string& p) { return scanner_line("C:\\NU", Scanner::LD, StartDirectory(p)); },
                                +[](const std::string& p) { return quote_path(p); }}) {
        try {
          const std::string built = build(c.path);
          ADD_FAILURE() << "a line was built: " << built;
        } catch (const dos::DosError& error) {
          EXPECT_EQ(error.number(), dos::err::kBadFileName);
        }
      }
      // A refused path has no lines to take apart, and reading the empty optionals below would be
      // undefined.
      continue;
    }
    ASSERT_TRUE(probe);
    ProbeParts parts = parts_of_probe(*probe);
    EXPECT_EQ(parts.target, c.path + "\\LD.EXE");
    EXPECT_EQ(parts.output, "C:\\WORK\\--------.---");
    EXPECT_EQ(parts.command, "ECHO Y");
    ASSERT_TRUE(probe_into);
    parts = parts_of_probe(*probe_into);
    EXPECT_EQ(parts.target, "C:\\NU\\LD.EXE");
    EXPECT_EQ(parts.output, c.path);

    // The scanner's line: the program named whole, the listing whole.
    const std::string line = scanner_line(c.path, Scanner::CHKDSK, StartDirectory(c.path));
    const dos::CommandName command = dos::split_command(line);
    const bool rooted = c.path.front() != '@';
    EXPECT_EQ(command.name, (rooted ? "" : ".\\") + c.path + "\\CHKDSK");
    const dos::Redirections redirections = dos::parse_redirections(command.tail);
    // The switch must come back as the only argument, although it directly follows the program's
    // name or its closing quote.
    EXPECT_EQ(dos::split_words(redirections.command), std::vector<std::string>{"/v"});
    EXPECT_EQ(redirections.output, c.path + "\\temp.fil");
    EXPECT_TRUE(redirections.append);

    // The line is kept in a named string because erase is only a view into it, and a temporary
    // would be gone by the first take_word.
    const std::string erase_line = erase_listing_line(StartDirectory(c.path));
    std::string_view erase = erase_line;
    EXPECT_EQ(dos::take_word(erase), "IF");
    EXPECT_EQ(dos::take_word(erase), "EXIST");
    EXPECT_EQ(dos::take_word(erase), c.path + "\\TEMP.FIL");
    EXPECT_EQ(dos::take_word(erase), "ERASE");
    EXPECT_EQ(dos::take_word(erase), c.path + "\\TEMP.FIL");
    // Nothing may be left over: a remainder would mean that part of the path had split off as a
    // further word.
    EXPECT_EQ(text::trim(erase), "");
  }
}

TEST(CommandLines, ARelativeProgramCannotBeReadAsAnInternalCommand) {
  EXPECT_EQ(scanner_line("CD", Scanner::LD, StartDirectory("C:\\W")), ".\\CD\\LD >> C:\\W\\temp.fil");
  EXPECT_EQ(scanner_line("ECHO", Scanner::LD, StartDirectory("C:\\W")), ".\\ECHO\\LD >> C:\\W\\temp.fil");
  EXPECT_EQ(scanner_line("C:NU", Scanner::LD, StartDirectory("C:\\W")), "C:NU\\LD >> C:\\W\\temp.fil");
  EXPECT_EQ(scanner_line("C:/NU", Scanner::CHKDSK, StartDirectory("C:\\W")), "\"C:/NU\\CHKDSK\"/v >> C:\\W\\temp.fil");
}

}  // namespace
}  // namespace pk::shell
