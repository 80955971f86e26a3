// LD.EXE and CHKDSK.EXE run as the interpreter starts them, on a small tree.

#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scanners/run_program.h"
#include "support/test_context.h"

namespace pk::test {
namespace {

namespace fs = std::filesystem;

const std::string kLd = std::string(PK_BUILD_DIR) + "/LD.EXE";
const std::string kChkdsk = std::string(PK_BUILD_DIR) + "/CHKDSK.EXE";

// Mode 0755: without the execute bits another user could not enter the directories.
constexpr auto kDirMode = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                          fs::perms::others_read | fs::perms::others_exec;
constexpr auto kFileMode = fs::perms::owner_read | fs::perms::owner_write |
                           fs::perms::group_read | fs::perms::others_read;

void make_dir(const fs::path& path) { fs::create_directories(path); }

// Everything below root readable for an unprivileged user, whatever the umask.
void open_to_all(const fs::path& root) {
  fs::permissions(root, kDirMode);
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    // Both is_directory and permissions follow a link, so a link would change the mode of its
    // target.
    if (entry.is_symlink()) continue;
    fs::permissions(entry.path(), entry.is_directory() ? kDirMode : kFileMode);
  }
}

// The space the entry itself takes on disk, not its length: st_blocks counts units of 512 bytes,
// so 16 blocks give 8,192. lstat keeps a link from being measured as its target.
std::uint64_t allocated(const fs::path& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) throw std::runtime_error("lstat " + path.string());
  return static_cast<std::uint64_t>(st.st_blocks) * 512;
}

// Puts commas in from the right, where an insertion does not shift the places still to come:
// 1234567 becomes 1234,567 and then 1,234,567. Numbers of up to three digits stay as they are.
std::string grouped(std::uint64_t n) {
  std::string digits = std::to_string(n);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, 1, ',');
  return digits;
}

// Drive D: is the tree below; C: another directory. The tree holds nested
// directories, a name with a blank, a name that CP437 holds (Müller) and
// one it lacks (日本), names with a comma, symbolic links, and a directory
// that cannot be read (for an unprivileged user).
class ScannerPrograms : public ::testing::Test {
 protected:
  void SetUp() override {
    make_dir(c_root_);
    make_dir(c_root_ / "ONLY_ON_C");
    for (const char* dir : {"DOS", "WP51/MEMOS", "WP51/Reports", "My Docs", "a,b/inner",
                            "locked/secret", "\xE6\x97\xA5\xE6\x9C\xAC/sub", "M\xC3\xBCller",
                            "apple"})
      make_dir(d_root_ / dir);
    // The listed files hold 5,016 bytes together, which is no multiple of 512, so a report that
    // added up lengths instead of allocated blocks could not match.
    write_host_file(d_root_ / "COMMAND.COM", std::string(5000, 'c'));
    write_host_file(d_root_ / "DOS/FORMAT.COM", "format");
    write_host_file(d_root_ / "My Docs/report 1.txt", "report");
    write_host_file(d_root_ / "WP51/MEMOS/note.txt", "note");
    write_host_file(d_root_ / "bad,name.txt", "bad");
    write_host_file(d_root_ / "a,b/x.txt", "x");
    write_host_file(d_root_ / "locked/hidden.txt", "hidden");
    fs::create_directory_symlink("WP51", d_root_ / "link");
    fs::create_symlink("COMMAND.COM", d_root_ / "cmd.lnk");
    // The order matters: "locked" is filled first, then everything is opened, and only then is
    // "locked" closed. Opening the tree later would undo the closing.
    open_to_all(tmp_.path());
    fs::permissions(d_root_ / "locked", fs::perms::none);
  }
  // Gives the owner access again, as without it an ordinary user could not delete what lies in
  // "locked".
  void TearDown() override { fs::permissions(d_root_ / "locked", kDirMode); }

  std::string drives() const { return "DOSDRIVES=C=" + c_root_.string() + ";D=" + d_root_.string(); }

  ProgramRun run(const std::string& program, std::vector<std::string> args = {}) const {
    ProgramLaunch launch;
    launch.program = program;
    launch.args = std::move(args);
    launch.env = {drives(), "DOSCD=D:\\WP51"};
    launch.cwd = (d_root_ / "WP51").string();
    // Mode bits do not hold root back: without this, tests run as root would see the contents of
    // "locked" listed.
    launch.unprivileged = true;
    return run_program(launch);
  }

  // Declared before the two roots, because their initializers use it and members are initialized
  // in order of declaration.
  TempDir tmp_;
  fs::path c_root_ = tmp_.path() / "c";
  fs::path d_root_ = tmp_.path() / "d";
};

// The nine directories both scanners must list, the empty name being the root. "locked" counts
// although its contents cannot be read; "a,b" and the Japanese name are passed over with all below
// them, and the link to WP51 is left out. A change here must also be made in the expected listings
// and the count in expected_status.
const std::vector<std::string> kListedDirs = {
    "", "apple", "DOS", "locked", "My Docs", "M\xC3\xBCller", "WP51", "WP51/MEMOS", "WP51/Reports"};
const std::vector<std::string> kListedFiles = {"COMMAND.COM", "DOS/FORMAT.COM",
                                               "My Docs/report 1.txt", "WP51/MEMOS/note.txt"};

// The listing starts at the root although DOSCD names D:\WP51. Names sort without regard to case
// (apple before DOS), and the u-umlaut appears as its CP437 byte 0x81. The two names passed over
// are the directories "a,b" and the Japanese one; the symbolic links are not counted.
TEST_F(ScannerPrograms, LdListsTheCurrentDriveFromItsRoot) {
  const ProgramRun r = run(kLd);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "Directories of drive D:\r\n"
            "\r\n"
            "D:\\ (root)\r\n"
            "D:\\apple\r\n"
            "D:\\DOS\r\n"
            "D:\\locked\r\n"
            "D:\\My Docs\r\n"
            "D:\\M\x81ller\r\n"
            "D:\\WP51\r\n"
            "D:\\WP51\\MEMOS\r\n"
            "D:\\WP51\\Reports\r\n"
            "\r\n"
            "     9 directories\r\n"
            "     2 names passed over\r\n");
}

// A directory's files come right after its own line, before its subdirectories: COMMAND.COM stands
// ahead of apple. The file "bad,name.txt" is missing here and makes the third name passed over in
// the status, where LD counts two.
const std::string kChkdskListing =
    " Volume in drive D has no label\r\n"
    "Directory D:\\\r\n"
    "D:\\COMMAND.COM\r\n"
    "Directory D:\\apple\r\n"
    "Directory D:\\DOS\r\n"
    "D:\\DOS\\FORMAT.COM\r\n"
    "Directory D:\\locked\r\n"
    "Directory D:\\My Docs\r\n"
    "D:\\My Docs\\report 1.txt\r\n"
    "Directory D:\\M\x81ller\r\n"
    "Directory D:\\WP51\r\n"
    "Directory D:\\WP51\\MEMOS\r\n"
    "D:\\WP51\\MEMOS\\note.txt\r\n"
    "Directory D:\\WP51\\Reports\r\n";

// The status report, with the numbers that the tree and the disk fix
// exactly and patterns for those that change while the test runs.
std::vector<std::string> expected_status(const fs::path& d_root) {
  std::uint64_t dir_bytes = 0;
  for (const auto& dir : kListedDirs) dir_bytes += allocated(d_root / dir);
  std::uint64_t file_bytes = 0;
  for (const auto& file : kListedFiles) file_bytes += allocated(d_root / file);
  struct statvfs disk {};
  if (::statvfs(d_root.c_str(), &disk) != 0) throw std::runtime_error("statvfs");
  // Right-aligns a number in 12 columns: "1,234" gets seven blanks in front. A longer number is
  // kept whole.
  auto field = [](std::uint64_t n) {
    const std::string text = grouped(n);
    return std::string(text.size() < 12 ? 12 - text.size() : 0, ' ') + text;
  };
  // The asterisk in this pattern is also the mark by which expect_status knows a regular
  // expression; the exact lines must therefore hold none. It accepts "  12,345" but not "12345".
  const std::string changing = " *[0-9]{1,3}(,[0-9]{3})*";
  return {"",
          field(std::uint64_t{disk.f_blocks} * disk.f_frsize) + " bytes total disk space",
          field(dir_bytes) + " bytes in 9 directories",
          field(file_bytes) + " bytes in 4 user files",
          "           3 names passed over",
          changing + " bytes available on disk",
          "",
          field(disk.f_frsize) + " bytes in each allocation unit",
          field(disk.f_blocks) + " total allocation units on disk",
          changing + " available allocation units on disk",
          "",
          changing + " total bytes memory",
          changing + " bytes free"};
}

// The report's lines, each of which must end with CR LF.
std::vector<std::string> crlf_lines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const auto end = text.find("\r\n");
    if (end == std::string_view::npos) {
      // Records the failure and goes on with the lines found so far: "a\r\nb" gives just "a", and
      // the rest is shown in the message.
      ADD_FAILURE() << "a line without CR LF: " << text;
      break;
    }
    lines.emplace_back(text.substr(0, end));
    text.remove_prefix(end + 2);
  }
  return lines;
}

void expect_status(std::string_view report, const fs::path& d_root) {
  const std::vector<std::string> lines = crlf_lines(report);
  const std::vector<std::string> patterns = expected_status(d_root);
  // The loop indexes both lists by one counter, so their sizes must agree first. ASSERT_EQ leaves
  // only this function, and the calling test runs on.
  ASSERT_EQ(lines.size(), patterns.size()) << report;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (patterns[i].find('*') != std::string::npos) {
      EXPECT_TRUE(std::regex_match(lines[i], std::regex(patterns[i]))) << lines[i];
    } else {
      EXPECT_EQ(lines[i], patterns[i]);
    }
  }
}

TEST_F(ScannerPrograms, ChkdskWithVListsDirectoriesAndFilesThenTheStatus) {
  for (const char* option : {"/v", "/V"}) {
    const ProgramRun r = run(kChkdsk, {option});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    // Must be an ASSERT: once the start matches, the output is at least as long as the listing,
    // and the substr below cannot throw.
    ASSERT_EQ(r.out.substr(0, kChkdskListing.size()), kChkdskListing) << option;
    expect_status(std::string_view(r.out).substr(kChkdskListing.size()), d_root_);
  }
}

// Without /V even the volume line is absent, so the status must begin at the first byte of the
// output.
TEST_F(ScannerPrograms, ChkdskAloneGivesOnlyTheStatus) {
  const ProgramRun r = run(kChkdsk);
  EXPECT_EQ(r.status, 0);
  expect_status(r.out, d_root_);
}

// /dev/full opens normally but fails each write with ENOSPC, so the error arises while writing and
// not at the start. Standard output bypasses the pipe here; the message is read from standard
// error.
TEST_F(ScannerPrograms, ScannersReportAnOutputThatCannotBeWritten) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  for (const auto& program : {kLd, kChkdsk}) {
    ProgramLaunch launch;
    launch.program = program;
    launch.args = {"/v"};
    launch.env = {drives(), "DOSCD=D:\\"};
    launch.cwd = d_root_.string();
    launch.stdout_path = "/dev/full";
    const ProgramRun r = run_program(launch);
    EXPECT_EQ(r.status, 1) << program;
    EXPECT_NE(r.err.find("cannot write the listing"), std::string::npos) << r.err;
  }
}

// One way of telling LD its drive. out_start has only to begin the output and err_part only to
// occur in the errors, so the cases need not repeat whole listings.
struct ContextCase {
  const char* name;
  std::vector<std::string> env;  // besides DOSDRIVES, unless it is given here
  const char* cwd;               // below the temporary directory
  int status;
  const char* out_start;
  const char* err_part;
};

TEST_F(ScannerPrograms, FindTheDriveFromTheDosContext) {
  const std::vector<ContextCase> cases = {
      {"lower-case DOSCD", {"DOSCD=d:\\wp51"}, "d/WP51", 0,
       "Directories of drive D:\r\n\r\nD:\\ (root)\r\nD:\\apple\r\n", ""},
      {"DOSCD over the working directory", {"DOSCD=C:\\"}, "d/WP51", 0,
       "Directories of drive C:\r\n\r\nC:\\ (root)\r\nC:\\ONLY_ON_C\r\n\r\n     2 directories\r\n",
       ""},
      {"no DOSCD: the drive of the working directory", {}, "d/DOS", 0,
       "Directories of drive D:\r\n\r\nD:\\ (root)\r\nD:\\apple\r\n", ""},
      {"a drive the table lacks", {"DOSCD=Q:\\"}, "d", 1, "", "Invalid drive specification"},
      {"a malformed DOSCD", {"DOSCD=WORK"}, "d", 1, "", "DOSCD"},
      {"a drive whose directory is gone", {"DOSDRIVES=C=/nonexistent-pk-drive", "DOSCD=C:\\"},
       "d", 1, "", "not ready"},
      {"a malformed DOSDRIVES", {"DOSDRIVES=C", "DOSCD=C:\\"}, "d", 1, "", "LD: "},
  };
  for (const auto& c : cases) {
    ProgramLaunch launch;
    launch.program = kLd;
    launch.env = c.env;
    // A case that brings its own DOSDRIVES must not get a second one, as the environment would
    // then hold two values for one name.
    if (std::none_of(c.env.begin(), c.env.end(),
                     [](const std::string& v) { return v.starts_with("DOSDRIVES="); }))
      launch.env.push_back(drives());
    launch.cwd = (tmp_.path() / c.cwd).string();
    const ProgramRun r = run_program(launch);
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_TRUE(r.out.starts_with(c.out_start)) << c.name << ": " << r.out;
    // A drive that cannot be used must be found out before anything is written, the heading
    // included.
    if (c.status != 0) {
      EXPECT_EQ(r.out, "") << c.name;
    }
    EXPECT_NE(r.err.find(c.err_part), std::string::npos) << c.name << ": " << r.err;
  }
}

// Mounts a file system for the life of the object; mounted() is false where
// the test may not mount (then it is skipped).
class Mount {
 public:
  // Does not throw when the mount fails, so the caller must ask mounted() before relying on it.
  Mount(const char* source, const fs::path& target, const char* type, unsigned long flags)
      : target_(target) {
    mounted_ = ::mount(source, target.c_str(), type, flags, nullptr) == 0;
  }
  ~Mount() {
    // MNT_DETACH takes the mount out of the tree at once even if something still uses it, where a
    // plain unmount would fail as busy.
    if (mounted_) ::umount2(target_.c_str(), MNT_DETACH);
  }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;
  bool mounted() const { return mounted_; }

 private:
  fs::path target_;
  bool mounted_ = false;
};

TEST(ScannerMounts, ListMountPointsWithoutEnteringThem) {
  // Declared before the mounts and so destroyed after them: the directory is removed only once
  // they are detached, and the removal does not reach through them.
  TempDir tmp;
  const fs::path root = tmp.path();
  for (const char* dir : {"bind", "other", "plain/sub"}) make_dir(root / dir);
  Mount other("none", root / "other", "tmpfs", 0);
  // A bind mount shows the same file system as the root, so comparing device numbers would not
  // tell it apart; the tmpfs covers the case where they differ.
  Mount bind((root / "plain").c_str(), root / "bind", nullptr, MS_BIND);
  if (!other.mounted() || !bind.mounted()) GTEST_SKIP() << "mounting needs privileges";
  // Made after mounting, so that it lies on the tmpfs itself; made earlier, it would be hidden
  // beneath the mount and the test would prove nothing.
  make_dir(root / "other/inside");

  for (const auto& program : {kLd, kChkdsk}) {
    ProgramLaunch launch;
    launch.program = program;
    launch.args = {"/v"};
    launch.env = {"DOSDRIVES=E=" + root.string(), "DOSCD=E:\\"};
    launch.cwd = root.string();
    const ProgramRun r = run_program(launch);
    EXPECT_EQ(r.status, 0);
    // Five directories: the root, the two mount points, plain and plain\sub. The blank line at the
    // end of each text fixes where the listing stops, while the search leaves the heading and the
    // status with their changing numbers out of the comparison.
    const std::string expected = program == kLd ? "E:\\ (root)\r\n"
                                                  "E:\\bind\r\n"
                                                  "E:\\other\r\n"
                                                  "E:\\plain\r\n"
                                                  "E:\\plain\\sub\r\n"
                                                  "\r\n"
                                                  "     5 directories\r\n"
                                                : "Directory E:\\\r\n"
                                                  "Directory E:\\bind\r\n"
                                                  "Directory E:\\other\r\n"
                                                  "Directory E:\\plain\r\n"
                                                  "Directory E:\\plain\\sub\r\n"
                                                  "\r\n";
    EXPECT_NE(r.out.find(expected), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("inside"), std::string::npos);
    EXPECT_EQ(r.out.find("bind\\sub"), std::string::npos);
  }
}

}  // namespace
}  // namespace pk::test
