/*
 * Checks how DOS path texts turn into full paths and how DOS names compare. Each table row goes
 * through canonicalise with C: as the current drive, and current_of supplies the current directory
 * of a drive, so the expected texts hang on the directories it returns. The second table feeds the
 * same test with slashes.
 */
#include "dos/paths.h"
#include "text/ascii.h"

#include <gtest/gtest.h>

namespace pk::dos {
namespace {

struct PathCase {
  std::string_view given;
  std::string_view full;
};

// Current drive C:, current directories C:\WORK\SUB and D:\DATA.
std::string current_of(char drive) { return drive == 'C' ? "\\WORK\\SUB" : drive == 'D' ? "\\DATA" : "\\"; }

class Canonicalise : public ::testing::TestWithParam<PathCase> {};

TEST_P(Canonicalise, GivesTheFullPath) {
  EXPECT_EQ(canonicalise(GetParam().given, 'C', current_of).text(), GetParam().full);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, Canonicalise,
    ::testing::Values(PathCase{"", "C:\\WORK\\SUB"}, PathCase{"GO.BAT", "C:\\WORK\\SUB\\GO.BAT"},
                      PathCase{"\\", "C:\\"}, PathCase{"\\DOS", "C:\\DOS"}, PathCase{"C:\\DOS\\", "C:\\DOS"},
                      PathCase{"d:", "D:\\DATA"}, PathCase{"D:x.txt", "D:\\DATA\\x.txt"},
                      PathCase{"D:\\", "D:\\"}, PathCase{"E:", "E:\\"}, PathCase{"..", "C:\\WORK"},
                      PathCase{"..\\..\\..", "C:\\"}, PathCase{".\\A\\.\\B", "C:\\WORK\\SUB\\A\\B"},
                      PathCase{"\\\\NU\\\\LD.EXE", "C:\\NU\\LD.EXE"}, PathCase{"C:\\A\\..\\B", "C:\\B"},
                      PathCase{"\\MY TOOLS\\LD", "C:\\MY TOOLS\\LD"}, PathCase{"a/../../b", "C:\\WORK\\b"},
                      PathCase{"$$$$$$$$.$$$", "C:\\WORK\\SUB\\$$$$$$$$.$$$"}));

// A slash separates as a backslash does, at the root too.
INSTANTIATE_TEST_SUITE_P(
    Slashes, Canonicalise,
    ::testing::Values(PathCase{"/", "C:\\"}, PathCase{"/NU", "C:\\NU"}, PathCase{"C:/NU/LD.EXE", "C:\\NU\\LD.EXE"},
                      PathCase{"d:/", "D:\\"}, PathCase{"D:/x/", "D:\\x"}, PathCase{"//NU//LD.EXE", "C:\\NU\\LD.EXE"},
                      PathCase{"C:/home/user/pathkite/build", "C:\\home\\user\\pathkite\\build"},
                      PathCase{"\\A/B\\..//C", "C:\\A\\C"}, PathCase{"D:a/b", "D:\\DATA\\a\\b"},
                      PathCase{"./x", "C:\\WORK\\SUB\\x"}));

TEST(CanonicalPath, DirectoryTextOfARootIsABackslash) {
  // directory_text leaves out the drive, and a root still gives a backslash, not an empty text.
  EXPECT_EQ(canonicalise("D:\\", 'C', current_of).directory_text(), "\\");
  EXPECT_EQ(canonicalise("D:\\X\\Y", 'C', current_of).directory_text(), "\\X\\Y");
}

TEST(DosNames, CompareWithoutRegardToCaseOfLettersOnly) {
  EXPECT_TRUE(dos_names_equal("temp.fil", "TEMP.FIL"));
  // A name that is only the beginning of the other is not equal to it.
  EXPECT_FALSE(dos_names_equal("TEMP.FIL", "TEMP.FI"));
  EXPECT_FALSE(dos_names_equal("\x81", "\x9a"));  // ü and Ü are two names
  EXPECT_EQ(text::ascii_upper("Work-1\x81"), "WORK-1\x81");
}

}  // namespace
}  // namespace pk::dos
