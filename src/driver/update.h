#pragma once
// pathkite --update: Create/Update from PATHKITE.SET in the current
// directory, without the screens, for a timer or a script.

#include "dos/dos.h"

namespace pk::driver {

// Runs the menu's Create/Update on a screen that nobody sees. Standard error
// gets one line for each drive that could not be reached and one for a
// failure; on a terminal, unless quiet, also the progress. The exit status:
// 0 when GO.BAT was written, 3 when it was written without a drive of the
// list that could not be reached, 1 on a failure (the old GO.BAT whole),
// 128 + the signal when one ended it.
int run_update(dos::DosStart dos_start, bool quiet);

}  // namespace pk::driver
