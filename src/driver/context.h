#pragma once
// What every operation of the program reaches the platform through.

#include "dos/dos.h"
#include "driver/error_trap.h"
#include "screen/screen.h"
#include "shell/shell.h"

namespace pk {

struct Context {
  screen::Screen& screen;
  dos::Dos& dos;
  shell::Shell& shell;
  driver::ErrorTrap& trap;
};

}  // namespace pk
