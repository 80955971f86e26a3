// The interpreter over a batch file of any bytes, on a drive C: that is a
// scratch directory and nothing else. The input's first line is the command
// line that is run (a first line ">" runs the rest at the prompt instead);
// the rest is C:\F.BAT.
//
// Nothing outside the scratch directory can be reached: the drive table
// holds only it, no PATH or DOSPATH finds a host program, and no file that a
// batch file writes can be started. A batch file that loops for ever is
// stopped by an interrupt key pressed after a short while, as a user would.

#include <signal.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "dos/dos.h"
#include "dos/drives.h"
#include "interpreter/interpreter.h"
#include "process/signals.h"
#include "fuzz_support.h"

namespace {

using pk::fuzz::require;

constexpr long kPatienceNanoseconds = 20'000'000;

// SIGINT each time the patience runs out, taken as the interrupt key (again
// and again: the prompt takes a key pressed between its lines as cancelling
// that line, and a batch file started after it must be stopped too).
class InterruptKeyTimer {
 public:
  InterruptKeyTimer() {
    sigevent event{};
    event.sigev_notify = SIGEV_SIGNAL;
    event.sigev_signo = SIGINT;
    require(::timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0, "timer_create");
  }
  void arm() const { set(kPatienceNanoseconds); }
  void disarm() const { set(0); }

 private:
  void set(long nanoseconds) const {
    itimerspec period{};
    period.it_value.tv_nsec = nanoseconds;
    period.it_interval.tv_nsec = nanoseconds;
    require(::timer_settime(timer_, 0, &period, nullptr) == 0, "timer_settime");
  }
  timer_t timer_{};
};

struct Machine {
  Machine() {
    ::unsetenv("PATH");
    ::unsetenv("DOSPATH");
  }
  pk::fuzz::ScratchDirectory drive_c;
  // Installed after the fuzzer's own handlers, so that SIGINT is the key.
  pk::process::InterruptKeyCancels interrupt_key;
  InterruptKeyTimer timer;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Machine machine;
  const std::string_view input = pk::fuzz::as_text(data, size);
  const auto newline = input.find('\n');
  const std::string_view line = newline == std::string_view::npos ? "F" : input.substr(0, newline);
  const std::string_view batch = newline == std::string_view::npos ? input : input.substr(newline + 1);

  machine.drive_c.clear();
  std::ofstream(machine.drive_c.path() + "/F.BAT", std::ios::binary).write(batch.data(), static_cast<std::streamsize>(batch.size()));
  pk::dos::Dos dos(pk::dos::DriveTable::parse("C=" + machine.drive_c.path()));
  dos.change_drive('C');
  pk::fuzz::NullConsole console;
  pk::dos::Interpreter interpreter(dos, console);

  pk::process::take_interrupt_key();
  machine.timer.arm();
  if (line == ">") {
    std::istringstream typed{std::string(batch)};
    interpreter.run_prompt(typed);
  } else {
    interpreter.run_line(line);
  }
  machine.timer.disarm();
  pk::process::take_interrupt_key();
  require(pk::process::pending_termination() == 0, "no signal ends the run");
  return 0;
}
