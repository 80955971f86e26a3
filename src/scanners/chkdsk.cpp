#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <string>

#include "scanners/reports.h"
#include "scanners/scan_session.h"
#include "scanners/scanner.h"
#include "scanners/tree_walk.h"

namespace pk::scan {

namespace {

// /V anywhere among the switches: "/v", "/V", "/f/v".
bool wants_listing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    for (std::size_t at = arg.find('/'); at != std::string_view::npos; at = arg.find('/', at + 1)) {
      const std::string_view rest = arg.substr(at + 1);
      if (!rest.empty() && (rest[0] == 'v' || rest[0] == 'V') && (rest.size() == 1 || rest[1] == '/'))
        return true;
    }
  }
  return false;
}

class ChkdskLister : public TreeVisitor {
 public:
  ChkdskLister(Output& out, bool listing, DiskStatus& status)
      : out_(out), listing_(listing), status_(status) {}

  void directory(std::string_view dos_path, std::uint64_t allocated) override {
    ++status_.directories;
    status_.directory_bytes += allocated;
    if (!listing_) return;
    out_.text("Directory ");
    out_.line(dos_path);
  }
  void file(std::string_view dos_path, std::uint64_t allocated) override {
    ++status_.files;
    status_.file_bytes += allocated;
    if (listing_) out_.line(dos_path);
  }

 private:
  Output& out_;
  bool listing_;
  DiskStatus& status_;
};

void add_disk_space(int root_fd, DiskStatus& status) {
  struct statvfs disk {};
  if (fstatvfs(root_fd, &disk) != 0) return;
  status.unit_bytes = disk.f_frsize;
  status.total_units = disk.f_blocks;
  status.available_units = disk.f_bavail;
  status.total_bytes = status.total_units * status.unit_bytes;
  status.available_bytes = status.available_units * status.unit_bytes;
}

void add_memory(DiskStatus& status) {
  struct sysinfo memory {};
  if (sysinfo(&memory) != 0) return;
  status.memory_bytes = std::uint64_t{memory.totalram} * memory.mem_unit;
  status.memory_free_bytes = std::uint64_t{memory.freeram} * memory.mem_unit;
}

int run(bool listing) {
  return run_scan("CHKDSK", [listing](const DriveTarget& target, int root_fd, Output& out) {
    if (listing) out.line(std::string(" Volume in drive ") + target.letter + " has no label");
    DiskStatus status;
    ChkdskLister lister(out, listing, status);
    const WalkOptions options{.files = true, .sizes = true};
    status.passed_over = walk_drive(root_fd, target.letter, options, lister).passed_over;
    add_disk_space(root_fd, status);
    add_memory(status);
    out.line();
    out.text(status_report(status));
  });
}

}  // namespace

int run_chkdsk(int argc, char** argv) { return run(wants_listing(argc, argv)); }

}  // namespace pk::scan
