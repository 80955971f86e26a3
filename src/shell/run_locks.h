#pragma once
// The two locks of a start-up directory, both in its lock file
// PATHKITE.LCK (kept there; it is empty), each on a byte of its own so that
// neither stands in the other's way:
// - the update lock: one Create/Update at a time, never waited for;
// - the scratch lock: held while a run uses the scratch files that every
//   run names alike (the start-up capture, the probe files), so that two
//   runs never use one at once; waited for, but only ever held for the few
//   commands of that use, never for a scan.

#include <memory>
#include <string_view>

#include "dos/dos.h"
#include "shell/file_lock.h"
#include "gobat/program_files.h"

namespace pk::shell {

// Nothing while another run holds it.
std::unique_ptr<dos::FileLock> try_take_update_lock(const dos::Dos& dos, const gobat::StartDirectory& dir);

// Waits while another run holds it; an ending signal ends the wait. Nothing
// in a directory that holds neither PATHKITE.SET nor the lock file: no
// Create/Update runs there, and no lock file is left where nothing is set up.
std::unique_ptr<dos::FileLock> take_scratch_lock(const dos::Dos& dos, const gobat::StartDirectory& dir);

// The scratch lock of the directory that a scratch file is in.
std::unique_ptr<dos::FileLock> take_scratch_lock_beside(const dos::Dos& dos, std::string_view scratch_file);

}  // namespace pk::shell
