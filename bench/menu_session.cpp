#include "menu_session.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace pk::bench {

MenuRun::MenuRun() {
  std::ofstream(drive_.path() / "PATHKITE.SET") << "LD\r\nC:\\NU\r\nC\r\n";
  e2e::Launch launch;
  launch.cwd = drive_.path();
  launch.dosdrives = "C=" + drive_.path().string();
  session_ = std::make_unique<e2e::PtySession>(launch);
}

bool MenuRun::menu_drawn() const {
  return session_->row_text(9, 25, 30) == " 1  Create/Update GO.BAT File " &&
         session_->row_text(20, 12, 58) ==
             "  Select this option to create or update the GO.BAT File  ";
}

std::chrono::duration<double> processor_time(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // Fields after the command name in parentheses; utime and stime are the
  // 14th and 15th of the whole line.
  std::istringstream fields(line.substr(line.rfind(')') + 2));
  std::string field;
  for (int i = 3; i < 14; ++i) fields >> field;
  long utime = 0;
  long stime = 0;
  fields >> utime >> stime;
  return std::chrono::duration<double>(static_cast<double>(utime + stime) /
                                       static_cast<double>(sysconf(_SC_CLK_TCK)));
}

}  // namespace pk::bench
