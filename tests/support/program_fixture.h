#pragma once
// The whole program on a test's screen device, made as main makes it, with
// its parts by the names the tests use.

#include <utility>

#include "dos/dos.h"
#include "driver/program.h"

namespace pk::test {

template <typename Device>
struct ProgramFixture {
  explicit ProgramFixture(dos::DosStart start) : program(device, std::move(start)) {}

  Device device;
  driver::Program program;
  screen::Screen& screen = program.screen;
  dos::Dos* const dos = &program.dos;
  shell::Shell* const shell = &program.shell;
  driver::SharedValues& values = program.values;
  frame::ErrorTrap* const trap = &program.trap;
  Context* const ctx = &program.ctx;
};

}  // namespace pk::test
