// A replaced file reaches the disk before it takes its target's name, and
// the rename reaches it after: the calls into the system are watched here,
// by this test binary's own fsync and rename, which hand every call on to
// the system's.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "dos/dos.h"
#include "gobat/drive_record.h"
#include "dos/error.h"
#include "gobat/label_index.h"
#include "support/temp_dir.h"

namespace {

// What a watched replace asked of the system, in order.
struct SyncWatch {
  std::vector<std::string> calls;
  int fail_file_sync = 0;  // the errno that an fsync of a plain file fails with
};
SyncWatch* g_watch = nullptr;

std::string path_of(int fd) {
  char link[64];
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  char path[4096];
  const ssize_t n = ::readlink(link, path, sizeof path);
  return n < 0 ? "?" : std::string(path, static_cast<std::size_t>(n));
}

template <typename Function>
Function* next_definition(const char* name) {
  return reinterpret_cast<Function*>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" int fsync(int fd) {
  static auto* const system_fsync = next_definition<int(int)>("fsync");
  if (g_watch) {
    const std::string path = path_of(fd);
    g_watch->calls.push_back("fsync " + path);
    if (g_watch->fail_file_sync != 0 && !std::filesystem::is_directory(path)) {
      errno = g_watch->fail_file_sync;
      return -1;
    }
  }
  return system_fsync(fd);
}

extern "C" int rename(const char* from, const char* to) {
  static auto* const system_rename = next_definition<int(const char*, const char*)>("rename");
  if (g_watch) g_watch->calls.push_back(std::string("rename ") + from + " " + to);
  return system_rename(from, to);
}

namespace pk::dos {
namespace {

namespace fs = std::filesystem;

class DurableReplace : public ::testing::Test {
 protected:
  void TearDown() override { g_watch = nullptr; }
  std::vector<std::string> files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root.path())) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }

  test::TempDir root;
  Dos dos{DriveTable::parse("C=" + root.str())};
  SyncWatch watch;
};

void replace_go_bat(const Dos& dos) {
  auto out = dos.open_replace("C:\\GO.BAT");
  out->write_line("new");
  out->close();
}

struct Writer {
  const char* file;
  void (*write)(const Dos& dos);
};

const Writer kWriters[] = {
    {"GO.BAT", replace_go_bat},
    {"PATHKITE.DRV", [](const Dos& dos) { gobat::write_drive_record(dos, "C:\\PATHKITE.DRV"); }},
    {"GO.IDX", [](const Dos& dos) { gobat::index_batch_file(dos, "C:\\GO.BAT"); }},
};

// The new file's bytes are synced, then it is renamed over the target, then
// the directory that holds both is synced.
TEST_F(DurableReplace, SyncsTheNewFileThenRenamesThenSyncsTheDirectory) {
  test::write_host_file(root.path() / "GO.BAT", "@ECHO OFF\r\n:DOCS\r\nGOTO END\r\n");
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.file);
    watch.calls.clear();
    g_watch = &watch;
    writer.write(dos);
    g_watch = nullptr;
    ASSERT_EQ(watch.calls.size(), 3u) << ::testing::PrintToString(watch.calls);
    const std::string target = (root.path() / writer.file).string();
    const std::string synced = watch.calls[0].substr(std::string("fsync ").size());
    EXPECT_TRUE(fs::path(synced).filename().string().starts_with(std::string(".") + writer.file + "."))
        << watch.calls[0];
    EXPECT_EQ(watch.calls[1], "rename " + synced + " " + target);
    EXPECT_EQ(watch.calls[2], "fsync " + root.str());
    EXPECT_TRUE(fs::exists(target));
  }
}

// A sync that fails puts nothing in place: the old file stays whole, the
// new one goes, and the failure is the disk's.
TEST_F(DurableReplace, ASyncThatFailsLeavesTheOldFile) {
  struct Case {
    int host_errno;
    int dos_error;
  };
  for (const Case& c : {Case{EIO, err::kDeviceIoError}, Case{ENOSPC, err::kDiskFull}}) {
    SCOPED_TRACE(c.host_errno);
    test::write_host_file(root.path() / "GO.BAT", "old\r\n");
    watch.fail_file_sync = c.host_errno;
    g_watch = &watch;
    int number = 0;
    try {
      replace_go_bat(dos);
    } catch (const DosError& error) {
      number = error.number();
      EXPECT_EQ(error.path(), "C:\\GO.BAT");
    }
    g_watch = nullptr;
    EXPECT_EQ(number, c.dos_error);
    EXPECT_EQ(test::read_host_file(root.path() / "GO.BAT"), "old\r\n");
    EXPECT_EQ(files(), std::vector<std::string>{"GO.BAT"});
  }
}

}  // namespace
}  // namespace pk::dos
