#pragma once
// A file descriptor owned by a scope and closed when the scope ends; a
// negative one (an open that failed) is no descriptor and is left alone.

#include <unistd.h>

namespace pk::process {

class OwnedDescriptor {
 public:
  explicit OwnedDescriptor(int fd) : fd_(fd) {}
  ~OwnedDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  OwnedDescriptor(const OwnedDescriptor&) = delete;
  OwnedDescriptor& operator=(const OwnedDescriptor&) = delete;

  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace pk::process
