#pragma once
// The directory of the user's most recent Create/Update, noted in a small
// file of the user's own under $XDG_STATE_HOME/pathkite (else
// ~/.local/state/pathkite), so that the go command finds that GO.BAT from
// a shell started anywhere. The file is only ever read as data.

#include <optional>
#include <string>

namespace pk::jump {

// The directory that holds the note: $XDG_STATE_HOME/pathkite when that is
// an absolute path, else $HOME/.local/state/pathkite; empty when neither
// can be had.
std::string state_directory();

// Notes the host directory (absolute) as the most recent one: the folders
// on the way are made 0700 where missing, the note is made new (0600) and
// renamed over the old one, so a reader finds the old or the new one
// whole. Returns why it could not be noted, or nothing.
std::optional<std::string> note_recent_home(const std::string& host_dir);

// What the note says: the directory, or why there is none to follow.
struct RecentHome {
  std::string dir;    // empty when there is none
  std::string error;  // then: one line on why, and what to do
};
RecentHome recent_home();

}  // namespace pk::jump
