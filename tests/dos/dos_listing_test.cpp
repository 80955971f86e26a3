// The entries of a DOS directory as the DOS stand-in lists them for DIR.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_fixture.h"

namespace pk::dos {
namespace {

using Entry = std::tuple<std::string, bool, std::uintmax_t>;  // name, directory, size

class DirectoryListing : public ::testing::Test, public test::dosfix::DosDrives {
 protected:
  // Turns a listing into sorted tuples, so that the tests do not depend on the order in which the
  // entries arrive.
  std::vector<Entry> listed(std::string_view dos_path) const {
    std::vector<Entry> out;
    for (const Dos::DirectoryEntry& entry : dos->list_directory(dos_path)) {
      // A directory's size is taken as 0 whatever the entry holds, so only the sizes of files are
      // compared.
      out.emplace_back(entry.name, entry.directory, entry.directory ? 0 : entry.size);
    }
    // Tuples sort by name first, so the expected lists must stand in that order too.
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(DirectoryListing, NamesSizesAndDirectoriesInCodePage437) {
  put('C', "WORK/Notes.txt", "12345");
  put('C', "WORK/EMPTY.DAT", "");
  put('C', "WORK/M\xc3\xbcller.txt", "ab");  // UTF-8 on the host
  std::filesystem::create_directories(host('C', "WORK/SUB"));
  std::filesystem::create_directory_symlink(host('C', "WORK/SUB"), host('C', "WORK/LINKED"));
  // The host's two bytes C3 BC for ü come back as the one code 0x81, and the link to a directory
  // is listed as a directory.
  const std::vector<Entry> expected = {
      {"EMPTY.DAT", false, 0}, {"LINKED", true, 0}, {"M\x81ller.txt", false, 2},
      {"Notes.txt", false, 5}, {"SUB", true, 0},
  };
  // Asked for in small letters although the host directory is WORK.
  EXPECT_EQ(listed("C:\\work"), expected);
}

TEST_F(DirectoryListing, ADanglingSymbolicLinkIsAFileOfNoSize) {
  std::filesystem::create_directories(host('C', "WORK"));
  // The target GONE is never made, so there is nothing to take a size from.
  std::filesystem::create_symlink(host('C', "WORK/GONE"), host('C', "WORK/LINK"));
  EXPECT_EQ(listed("C:\\WORK"), (std::vector<Entry>{{"LINK", false, 0}}));
}

TEST_F(DirectoryListing, LeavesOutNamesThatDosCannotShow) {
  put('C', "ODD/\xff\xfe.txt", "x");            // not UTF-8
  put('C', "ODD/\xe6\x97\xa5.txt", "x");        // a character that code page 437 lacks
  put('C', "ODD/PLAIN.TXT", "x");
  // Both odd names are left out altogether, not listed with '?' in them.
  EXPECT_EQ(listed("C:\\ODD"), std::vector<Entry>({{"PLAIN.TXT", false, 1}}));
}

TEST_F(DirectoryListing, ADirectoryThatCannotBeReadListsNothing) {
  // Neither a missing directory nor a file in a directory's place raises an error: the listing is
  // just empty.
  EXPECT_TRUE(listed("C:\\NOWHERE").empty());
  put('C', "FILE.TXT", "x");
  EXPECT_TRUE(listed("C:\\FILE.TXT").empty());
}

TEST_F(DirectoryListing, FollowsTheCurrentDirectoryOfTheDrive) {
  put('D', "DATA/ONE.TXT", "1");
  // Sets the directory of D: while C: stays the current drive, so "D:" with no path after it means
  // D:\DATA.
  dos->change_directory("D:\\DATA");
  EXPECT_EQ(listed("D:"), std::vector<Entry>({{"ONE.TXT", false, 1}}));
}

}  // namespace
}  // namespace pk::dos
