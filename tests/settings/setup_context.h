#pragma once
// A program context whose start-up directory is C:\WORK on a temporary
// drive C:, the current directory too, as at start-up.

#include <filesystem>
#include <set>
#include <string>

#include "support/test_context.h"
#include "gobat/program_files.h"

namespace pk::settings::test_support {

struct SetupContext {
  SetupContext() {
    std::filesystem::create_directories(t.host('C', "WORK"));
    t.dos->change_directory(start_dir.path());
  }

  std::filesystem::path work(const std::string& name = "") const {
    return name.empty() ? t.host('C', "WORK") : t.host('C', "WORK/" + name);
  }
  // The names of the files in the start-up directory.
  std::set<std::string> work_files() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(work()))
      names.insert(entry.path().filename().string());
    return names;
  }

  pk::test::TestContext t;
  gobat::StartDirectory start_dir{"C:\\WORK"};
};

}  // namespace pk::settings::test_support
