/*
 * Sets up a DOS machine over two temporary host directories and moves files and command lines in
 * and out of it. Tests plant host files with put, act through dos or run, and check the result
 * with read or the console's recorded text. ScopedEnv stands apart: it remembers an environment
 * variable and puts it back when its scope ends.
 */
#include "dos/dos_fixture.h"

#include <sys/stat.h>

#include <cstdlib>

#include "gobat/label_index.h"

namespace pk::test::dosfix {

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // The old value is copied before the change, which may invalidate the pointer from getenv. A
  // variable that was unset leaves old_ empty, and the destructor unsets it again.
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    ::setenv(name_.c_str(), value, 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    ::setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    ::unsetenv(name_.c_str());
  }
}

// Members are built in the order the class declares them, so both directories exist before the
// drive table names them, and dos and the console before the interpreter takes them.
DosDrives::DosDrives()
    : dos(std::make_unique<dos::Dos>(dos::DriveTable::parse("C=" + c_root.str() + ";D=" + d_root.str()))),
      interpreter(std::make_unique<dos::Interpreter>(*dos, console)) {
  dos->change_drive('C');
  interpreter->set_index_opener(&gobat::LabelIndex::open);
}

std::filesystem::path DosDrives::host(char drive, const std::string& relative) const {
  const auto& root = drive == 'D' ? d_root.path() : c_root.path();
  // Joining an empty name would add a slash at the end, and the path would no longer equal the
  // root's.
  return relative.empty() ? root : root / relative;
}

void DosDrives::put(char drive, const std::string& relative, std::string_view bytes) const {
  write_host_file(host(drive, relative), bytes);
}

std::string DosDrives::read(char drive, const std::string& relative) const {
  return read_host_file(host(drive, relative));
}

void DosDrives::put_script(char drive, const std::string& relative, std::string_view body) const {
  put(drive, relative, "#!/bin/sh\n" + std::string(body) + "\n");
  ::chmod(host(drive, relative).c_str(), 0755);
}

std::string DosDrives::run(std::string_view line) {
  // Emptied first, so the result holds nothing from earlier lines.
  console.text.clear();
  interpreter->run_line(line);
  return console.text;
}

}  // namespace pk::test::dosfix
