/*
 * Walks a drive, counts its directories and files, and ends with a report on the disk and the
 * memory. The switches only decide whether names are written: the walk and its totals are asked
 * for alike either way. Those totals, then the file system's figures and the memory's, gather in
 * one DiskStatus, which becomes text as the last step.
 */
#include <sys/statvfs.h>
#include <sys/sysinfo.h>

#include <string>

#include "scanners/reports.h"
#include "scanners/scan_session.h"
#include "scanners/scanner.h"
#include "scanners/tree_walk.h"
#include "scanners/walk_threads.h"

namespace pk::scan {

namespace {

// /V anywhere among the switches: "/v", "/V", "/f/v".
bool wants_listing(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg(argv[i]);
    // In "/f/v" the first slash leaves "f/v", which does not match, and the second leaves "v",
    // which does. "/verbose" is not taken: the letter must end the argument or stand before
    // another slash.
    for (std::size_t at = arg.find('/'); at != std::string_view::npos; at = arg.find('/', at + 1)) {
      const std::string_view rest = arg.substr(at + 1);
      if (!rest.empty() && (rest[0] == 'v' || rest[0] == 'V') && (rest.size() == 1 || rest[1] == '/'))
        return true;
    }
  }
  return false;
}

// With /V, each directory as "Directory C:\DOS" and then its files by their
// full paths; without it nothing but the counts.
class ChkdskFormatter : public TreeFormatter {
 public:
  explicit ChkdskFormatter(bool listing) : listing_(listing) {}

  void directory(std::string& text, std::string_view dos_path) const override {
    if (!listing_) return;
    text += "Directory ";
    text += dos_path;
    text += "\r\n";
  }
  void file(std::string& text, std::string_view dos_path) const override {
    if (!listing_) return;
    text += dos_path;
    text += "\r\n";
  }

 private:
  bool listing_;
};

void add_disk_space(int root_fd, DiskStatus& status) {
  struct statvfs disk {};
  if (fstatvfs(root_fd, &disk) != 0) return;
  // f_blocks and f_bavail are counted in f_frsize, not in f_bsize, so this is the unit that both
  // products below need.
  status.unit_bytes = disk.f_frsize;
  status.total_units = disk.f_blocks;
  // f_bavail leaves out the blocks reserved for the superuser, which f_bfree would include.
  status.available_units = disk.f_bavail;
  status.total_bytes = status.total_units * status.unit_bytes;
  status.available_bytes = status.available_units * status.unit_bytes;
}

void add_memory(DiskStatus& status) {
  struct sysinfo memory {};
  if (sysinfo(&memory) != 0) return;
  // sysinfo counts memory in units of mem_unit bytes; widening first keeps the product from
  // wrapping where unsigned long has 32 bits.
  status.memory_bytes = std::uint64_t{memory.totalram} * memory.mem_unit;
  status.memory_free_bytes = std::uint64_t{memory.freeram} * memory.mem_unit;
}

int run(bool listing) {
  return run_scan("CHKDSK", [listing](const DriveTarget& target, int root_fd, Output& out) {
    if (listing) out.line(std::string(" Volume in drive ") + target.letter + " has no label");
    const WalkOptions options{.files = true, .sizes = true, .threads = walk_threads(root_fd)};
    const WalkTotals walked = walk_drive(root_fd, target.letter, options, ChkdskFormatter(listing), out);
    DiskStatus status;
    status.directories = walked.directories;
    status.directory_bytes = walked.directory_bytes;
    status.files = walked.files;
    status.file_bytes = walked.file_bytes;
    status.passed_over = walked.passed_over;
    add_disk_space(root_fd, status);
    add_memory(status);
    out.line();
    out.text(status_report(status));
  });
}

}  // namespace

int run_chkdsk(int argc, char** argv) { return run(wants_listing(argc, argv)); }

}  // namespace pk::scan
