// File errors on real, tiny file systems: a full tmpfs and a read-only one.
// Mounting needs root; elsewhere these tests are skipped.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "dos/dos.h"
#include "dos/error.h"
#include "support/test_context.h"
#include "support/tiny_disk.h"

namespace pk::dos {
namespace {

// Has to agree with the size=16k in the mount options: the tests write 2, 4 or 8 times this, 32768
// to 131072 bytes, so that the data cannot fit.
constexpr std::size_t kDiskBytes = 16 * 1024;

class TinyDisk : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from this helper alone, not from the test that called it. dos_ stays empty
  // then, which is why each test checks it straight after the call.
  void mount_disk(const char* options) {
    disk_.emplace(dir_.path(), options);
    if (!disk_->mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (not root?)";
    dos_ = std::make_unique<Dos>(DriveTable::parse("C=" + dir_.str()));
  }
  // Lets go of the Dos before the disk that its drive C: lies on.
  void TearDown() override {
    dos_.reset();
    disk_.reset();
  }

  std::size_t entries() const { return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(dir_.path()), {})); }

  test::TempDir dir_;
  std::optional<test::TinyDisk> disk_;
  std::unique_ptr<Dos> dos_;
};

// Turns the outcome into a number: 0 when nothing was thrown, so a write that succeeds against
// expectation fails the comparison. Exceptions other than DosError pass through and fail the test.
int number_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const DosError& error) {
    return error.number();
  }
  return 0;
}

TEST_F(TinyDisk, FullOnWriteIsDiskFull) {
  mount_disk("size=16k");
  if (!dos_) return;
  auto out = dos_->open_write("\\BIG.TXT");
  EXPECT_EQ(number_of([&] { out->write(std::string(4 * kDiskBytes, 'x')); }), err::kDiskFull);
}

TEST_F(TinyDisk, FullAtCloseIsDiskFull) {
  mount_disk("size=16k");
  if (!dos_) return;
  auto out = dos_->open_write("\\GO.BAT");
  out->write(std::string(2 * kDiskBytes, 'x'));  // below the buffer size: nothing written yet
  EXPECT_EQ(number_of([&] { out->close(); }), err::kDiskFull);
}

TEST_F(TinyDisk, AFailedReplacementLeavesTheOldFileWholeAndNoStrayFile) {
  mount_disk("size=16k");
  if (!dos_) return;
  {
    auto old = dos_->open_write("\\GO.BAT");
    old->write_line("@ECHO OFF");
    old->close();
  }
  auto out = dos_->open_replace("\\GO.BAT");
  out->write(std::string(2 * kDiskBytes, 'x'));
  EXPECT_EQ(number_of([&] { out->close(); }), err::kDiskFull);
  // Destroyed before the count, so that a leftover from the failed close would show as a second
  // entry.
  out.reset();
  EXPECT_EQ(test::read_host_file(dir_.path() / "GO.BAT"), "@ECHO OFF\r\n");
  EXPECT_EQ(entries(), 1u);
}

TEST_F(TinyDisk, AReplacementAbandonedAfterAFullWriteLeavesNoStrayFile) {
  mount_disk("size=16k");
  if (!dos_) return;
  {
    auto out = dos_->open_replace("\\GO.BAT");
    // Nothing closes the file after the error, so its removal is left to the destructor at the end
    // of the block.
    EXPECT_EQ(number_of([&] { out->write(std::string(8 * kDiskBytes, 'x')); }), err::kDiskFull);
  }
  EXPECT_EQ(entries(), 0u);
}

TEST_F(TinyDisk, WritingToAReadOnlyDiskIsPermissionDenied) {
  mount_disk("size=16k,ro");
  if (!dos_) return;
  EXPECT_EQ(number_of([&] { dos_->open_write("\\NEW.TXT"); }), err::kPermissionDenied);
  EXPECT_EQ(number_of([&] { dos_->open_replace("\\NEW.TXT"); }), err::kPermissionDenied);
}

}  // namespace
}  // namespace pk::dos
