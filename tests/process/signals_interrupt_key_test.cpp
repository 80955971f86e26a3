#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "dos/dos_fixture.h"
#include "interpreter/interpreter.h"
#include "process/signals.h"

namespace pk::dos {
namespace {

using test::dosfix::DosDrives;

// Each case runs in a child process: the handlers change the whole process.
TEST(InterruptKeyDeathTest, CancelsAtThePromptButEndsItsPrograms) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // The fixture's directories go with it before the child ends.
        std::_Exit([&] {
          process::install_termination_handlers();
          DosDrives drives;
          drives.put_script('C', "SELF.COM", "kill -INT $$\necho survived");
          {
            const process::InterruptKeyCancels interrupt_key;
            std::raise(SIGINT);
            if (!process::take_interrupt_key() || process::take_interrupt_key()) return 3;
            // The program gets the key's signal and ends without a word.
            drives.run("SELF");
            if (process::pending_termination() != 0 || drives.console.text.find("survived") != std::string::npos)
              return 1;
          }
          // Afterwards the key ends the program in order again.
          std::raise(SIGINT);
          return process::pending_termination() == SIGINT ? 0 : 2;
        }());
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pk::dos
