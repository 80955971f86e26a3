#pragma once
// "Create/Update GO.BAT File" as the main menu and --update run it, one at a
// time in each start-up directory.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "shell/file_lock.h"
#include "frame/context.h"
#include "generate/generate.h"
#include "driver/values.h"
#include "gobat/program_files.h"

namespace pk::driver {

// The update lock of a start-up directory (shell/run_locks.h), taken
// without waiting; nothing while another run holds it.
std::unique_ptr<dos::FileLock> take_update_lock(const dos::Dos& dos, const gobat::StartDirectory& start_dir);

// The red panel and the generator that the scanner choice selects;
// when_written runs once GO.BAT is complete, before the success screen.
// What the run came to, for its caller to act on. Once GO.BAT is written,
// the start-up directory is noted as the user's most recent for the go
// command (jump/recent_home.h); why it could not be goes to not_noted when
// given.
generate::CreateOutcome run_generator(Context& ctx, SharedValues& v, const std::function<void()>& when_written = {},
                                      std::optional<std::string>* not_noted = nullptr);

enum class CreateUpdate { Done, Busy };

// The main menu's item: the generator under the update lock, or Busy, with
// nothing run, while another Create/Update in the same directory holds it.
// The lock goes as soon as GO.BAT is written, so a success screen left up
// does not stop a timer's update.
CreateUpdate create_update(Context& ctx, SharedValues& v);

// The main menu's answer to Busy, on the red panel: waits for a key.
void show_update_running(screen::Screen& screen);

}  // namespace pk::driver
