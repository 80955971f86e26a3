#pragma once
// A whole program context over temporary host directories as drives, with
// the scripted screen device.

#include <filesystem>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "frame/context.h"
#include "driver/values.h"
#include "screen/screen.h"
#include "shell/shell.h"
#include "support/scripted_device.h"
#include "support/temp_dir.h"

namespace pk::test {

// Drives C: and D: on temporary directories (D: only when asked), the
// current drive C: at its root.
struct TestContext {
  explicit TestContext(bool with_drive_d = false);

  std::filesystem::path host(char drive, const std::string& relative = "") const;

  TempDir c_root;
  TempDir d_root;
  ScriptedDevice device;
  screen::Screen screen{device};
  std::unique_ptr<dos::Dos> dos;
  std::unique_ptr<shell::Shell> shell;
  driver::SharedValues values;
  std::unique_ptr<frame::ErrorTrap> trap;
  std::unique_ptr<Context> ctx;
};

}  // namespace pk::test
