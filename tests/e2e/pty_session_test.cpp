// The harness itself, on a shell that prints known sequences: what the
// program-level tests read back must be what was written.

#include "e2e/pty_session.h"

#include <csignal>

namespace pk::e2e {
namespace {

Launch shell_printing(std::string script) {
  Launch launch;
  launch.program = "/bin/sh";  // an absolute path stands for itself
  launch.args = {"-c", std::move(script)};
  return launch;
}

TEST(PtySessionHarness, ReadsCellsColoursBlinkAndTheBell) {
  PtySession session(shell_printing(
      "printf '\\033[3;30H\\033[0;93;44mAB\\033[0;34;42;5m\\342\\226\\210\\007'; exit 3"));
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->code, 3);
  EXPECT_TRUE(has_text(session, 3, 30, "AB", 14, 1));
  EXPECT_TRUE(has_text(session, 3, 32, "\xdb", 1 + 16, 2));  // full block, blinking
  EXPECT_EQ(session.bells(), 1);
  EXPECT_EQ(session.cursor_row(), 3);
  EXPECT_EQ(session.cursor_col(), 33);
}

TEST(PtySessionHarness, SendsKeysAndSeesTheSizeAndTheEnvironment) {
  PtySession session(shell_printing(
      "stty -echo; printf 'ready'; read line; printf '\\r\\n%s %s %s' \"$line\" \"$TERM\" "
      "\"$(stty size)\""));
  ASSERT_TRUE(session.wait_for_text(1, 1, "ready")) << session.screen_text();
  session.send("hello\r");
  ASSERT_TRUE(session.wait_exit());
  EXPECT_EQ(session.row_text(2, 1, 26), "hello xterm-256color 25 80");
}

TEST(PtySessionHarness, ReportsTheSignalThatEndedTheProgram) {
  PtySession session(shell_printing("printf 'ready'; exec sleep 30"));
  ASSERT_TRUE(session.wait_for_text(1, 1, "ready"));
  session.signal(SIGKILL);
  const std::optional<ExitStatus> status = session.wait_exit();
  ASSERT_TRUE(status);
  EXPECT_EQ(status->signal, SIGKILL);
}

}  // namespace
}  // namespace pk::e2e
