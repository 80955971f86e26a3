#pragma once
// A whole program context over temporary host directories as drives, with
// the scripted screen device.

#include <filesystem>
#include <string>

#include "dos/dos.h"
#include "support/program_fixture.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"

namespace pk::test {

// The temporary directories of drives C: and D:.
struct TestDrives {
  TempDir c_root;
  TempDir d_root;
};

// Drives C: and D: on temporary directories (D: only when asked), the
// current drive C: at its root.
struct TestContext : TestDrives, ProgramFixture<ScriptedDevice> {
  explicit TestContext(bool with_drive_d = false);

  std::filesystem::path host(char drive, const std::string& relative = "") const;
};

}  // namespace pk::test
