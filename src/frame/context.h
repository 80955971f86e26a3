#pragma once
// What every operation of the program reaches the platform through.

#include "dos/dos.h"
#include "frame/error_trap.h"
#include "screen/screen.h"
#include "shell/shell.h"

namespace pk {

struct Context {
  screen::Screen& screen;
  dos::Dos& dos;
  shell::Shell& shell;
  frame::ErrorTrap& trap;
};

}  // namespace pk
