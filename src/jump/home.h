#pragma once
// The directory where PATHKITE keeps its files, as a DOS drive of its own:
// its files are found as DOS finds names, without regard to case.

#include <string>
#include <string_view>

#include "dos/dos.h"

namespace pk::jump {

class Home {
 public:
  explicit Home(const std::string& host_dir);

  const dos::Dos& dos() const { return dos_; }
  // The DOS path of a file of the directory.
  std::string file(std::string_view name) const;

 private:
  dos::Dos dos_;
};

}  // namespace pk::jump
