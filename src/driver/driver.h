#pragma once
// Start-up and the main loop.

#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/drives.h"

#include "frame/context.h"
#include "driver/values.h"
#include "gobat/program_files.h"

namespace pk::driver {

// Runs CD > $$$$$$$$.$$$ and reads the current drive and directory from it.
void capture_start_dir(Context& ctx, gobat::StartDirectory& start_dir);
// Puts the start-up directory, where GO.BAT is written, at the end of the
// DOS PATH, so that GO works from any directory at the shell-out's prompt.
void put_start_dir_on_path(dos::Dos& dos, const gobat::StartDirectory& start_dir);
// Title screen, main menu and the work of the chosen item, for ever; the
// program ends by frame::ProgramEnd from inside.
[[noreturn]] void main_loop(Context& ctx, SharedValues& values);

}  // namespace pk::driver
