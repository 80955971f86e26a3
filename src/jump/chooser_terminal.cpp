/*
 * Opens GO.BAT and the terminal, reads the directories into a list and runs the chooser on it,
 * turning every outcome it handles into a Choice. choose_on_terminal prepares the file, the
 * terminal and the list; run_on owns the screen and translates the chooser's answer. The list
 * stays alive in the caller while the chooser refers to it.
 */
#include "jump/chooser_terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>

#include "dos/error.h"
#include "gobat/program_files.h"
#include "jump/chooser.h"
#include "jump/directory_list.h"
#include "jump/go_command.h"
#include "jump/home.h"
#include "process/descriptor.h"
#include "process/signals.h"
#include "screen/terminal.h"
#include "text/cp437.h"

namespace pk::jump {

namespace {

Choice no_terminal(std::string why) {
  Choice choice;
  choice.kind = Choice::Kind::NoTerminal;
  choice.detail = std::move(why);
  return choice;
}

Choice run_on(int tty, const DirectoryList& list, std::string_view text) {
  auto opening =
      screen::TerminalDevice::open(tty, tty, std::getenv("TERM"), screen::TerminalDevice::Leaving::ScreenBefore);
  if (!opening.device) return no_terminal(opening.error);
  Choice choice;
  try {
    screen::Screen screen(*opening.device);
    const auto chosen = run_chooser(screen, list, text::utf8_to_cp437_lenient(text));
    // Without a choice, kind keeps its default, Left.
    if (chosen) {
      choice.kind = Choice::Kind::Chosen;
      // The chosen number counts only within this list, so the caller gets the drive and directory
      // instead.
      choice.block = list.block(*chosen);
    }
  } catch (const process::Interrupted& ended) {
    choice.kind = Choice::Kind::Ended;
    choice.signal = ended.signal;
  }
  return choice;
}

}  // namespace

Choice choose_on_terminal(const std::string& home_dir, std::string_view text, const SkipList& skip) {
  const Home home(home_dir);
  std::unique_ptr<dos::InputFile> go_bat;
  try {
    // Opened before the terminal, so a missing GO.BAT is reported even where there is no terminal.
    go_bat = home.dos().open_read(home.file(gobat::kGoBatName));
  } catch (const dos::DosError&) {
    return Choice{Choice::Kind::NoGoBat, {}, {}, 0};
  }
  // The terminal of the process's session, closed with it.
  const process::OwnedDescriptor tty(::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC));
  if (tty.fd() < 0) return no_terminal(std::string("cannot open /dev/tty: ") + std::strerror(errno));
  // Installed before the list is read, since reading checks for an ending signal at each chunk and
  // throws Interrupted, caught below.
  process::install_termination_handlers();
  try {
    const DirectoryList list = DirectoryList::read(go_bat->descriptor(), skip);
    return run_on(tty.fd(), list, text);
  } catch (const std::system_error& error) {
    // A failed read of GO.BAT lands here too, told from a file that did not open by its detail.
    return Choice{Choice::Kind::NoGoBat, {}, error.what(), 0};
  } catch (const process::Interrupted& ended) {
    return Choice{Choice::Kind::Ended, {}, {}, ended.signal};
  }
}

}  // namespace pk::jump
