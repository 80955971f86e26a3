#include "shell/command_lines.h"

#include <gtest/gtest.h>

namespace pk::shell {
namespace {

TEST(CommandLines, EveryLineTheProgramHandsTheInterpreter) {
  const std::pair<std::string, std::string> cases[] = {
      {capture_dir_line(), "CD > $$$$$$$$.$$$"},
      {settings_probe_line("C:\\WORK"), "IF EXIST C:\\WORK\\PATHKITE.SET ECHO Y > --------.---"},
      {scanner_probe_line("C:\\NU", Scanner::LD, "C:\\WORK\\--------.---"),
       "IF EXIST C:\\NU\\LD.EXE ECHO Y > C:\\WORK\\--------.---"},
      {scanner_probe_line("C:\\DOS", Scanner::CHKDSK, "--------"),
       "IF EXIST C:\\DOS\\CHKDSK.EXE ECHO Y > --------"},
      {scanner_probe_line("", Scanner::LD, "--------"), "IF EXIST \\LD.EXE ECHO Y > --------"},
      {erase_listing_line("C:\\WORK"), "IF EXIST C:\\WORK\\TEMP.FIL ERASE C:\\WORK\\TEMP.FIL"},
      {scanner_line("C:\\NU", Scanner::LD, "C:\\WORK"), "C:\\NU\\LD >> C:\\WORK\\temp.fil"},
      {scanner_line("C:\\DOS", Scanner::CHKDSK, "C:\\WORK"),
       "C:\\DOS\\CHKDSK/v >> C:\\WORK\\temp.fil"},
      {drive_line("C:\\WORK"), "C:"},
      {cd_line("C:\\WORK"), "CD \\WORK"},
      {cd_root_line(), "CD \\"},
  };
  for (const auto& [built, expected] : cases) EXPECT_EQ(built, expected);
}

TEST(CommandLines, RootsAreJoinedPlainlyWithTwoBackslashes) {
  EXPECT_EQ(erase_listing_line("C:\\"), "IF EXIST C:\\\\TEMP.FIL ERASE C:\\\\TEMP.FIL");
  EXPECT_EQ(scanner_line("C:\\NU", Scanner::LD, "C:\\"), "C:\\NU\\LD >> C:\\\\temp.fil");
  EXPECT_EQ(scanner_probe_line("\\", Scanner::LD, "--------"),
            "IF EXIST \\\\LD.EXE ECHO Y > --------");
  EXPECT_EQ(drive_line("C:\\"), "C:");
  EXPECT_EQ(cd_line("C:\\"), "CD \\");
  EXPECT_EQ(full_name("C:\\", "GO.BAT"), "C:\\\\GO.BAT");
}

TEST(CommandLines, PathsWithABlankAreQuotedAndOnlyThen) {
  EXPECT_EQ(quote_path("C:\\NU"), "C:\\NU");
  EXPECT_EQ(quote_path("C:\\MY TOOLS"), "\"C:\\MY TOOLS\"");
  EXPECT_EQ(scanner_probe_line("C:\\MY TOOLS", Scanner::LD, "--------"),
            "IF EXIST \"C:\\MY TOOLS\\LD.EXE\" ECHO Y > --------");
  EXPECT_EQ(scanner_line("C:\\MY TOOLS", Scanner::CHKDSK, "D:\\A B"),
            "\"C:\\MY TOOLS\\CHKDSK\"/v >> \"D:\\A B\\temp.fil\"");
  EXPECT_EQ(erase_listing_line("D:\\A B"), "IF EXIST \"D:\\A B\\TEMP.FIL\" ERASE \"D:\\A B\\TEMP.FIL\"");
  EXPECT_EQ(cd_line("D:\\A B"), "CD \"\\A B\"");
  EXPECT_EQ(settings_probe_line("D:\\A B"), "IF EXIST \"D:\\A B\\PATHKITE.SET\" ECHO Y > --------.---");
}

TEST(CommandLines, ATypedPathCannotRedirectOrPipe) {
  EXPECT_EQ(scanner_probe_line("C:\\NU>C:\\X", Scanner::LD, "--------"),
            "IF EXIST \"C:\\NU>C:\\X\\LD.EXE\" ECHO Y > --------");
  EXPECT_EQ(scanner_line("C:\\NU|DEL", Scanner::LD, "C:\\WORK"), "\"C:\\NU|DEL\\LD\" >> C:\\WORK\\temp.fil");
  EXPECT_EQ(quote_path("C:\\<IN"), "\"C:\\<IN\"");
}

}  // namespace
}  // namespace pk::shell
