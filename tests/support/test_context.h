#pragma once
// A whole program context over temporary host directories as drives, with
// the scripted screen device.

#include <filesystem>
#include <memory>
#include <string>

#include "dos/dos.h"
#include "driver/program.h"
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
  driver::Program program;
  // The program's parts, by the names the tests use.
  screen::Screen& screen = program.screen;
  dos::Dos* const dos = &program.dos;
  shell::Shell* const shell = &program.shell;
  driver::SharedValues& values = program.values;
  frame::ErrorTrap* const trap = &program.trap;
  Context* const ctx = &program.ctx;
};

}  // namespace pk::test
